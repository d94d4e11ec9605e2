// The drive map of a DOSBox-family configuration file (DOSBox 0.74,
// DOSBox-X, DOSBox Staging): the MOUNT and IMGMOUNT lines of its [autoexec]
// section, read as DOSBox's shell runs them at start-up.
//
//   - Sections start with a line "[name]" (any letter case); "#" and "%"
//     lines are comments everywhere, as DOSBox's configuration parser skips
//     them. In [autoexec] a leading "@" is dropped, and "rem", "::" and ";"
//     lines and every command but MOUNT, IMGMOUNT and EXIT are ignored (EXIT
//     ends the shell, so later lines never run). Several [autoexec] sections
//     are read as one, in file order.
//   - Arguments are split at blanks and tabs; a double quote opens an
//     argument that runs to the next double quote, blanks included, and the
//     quotes are dropped (as DOSBox's command line does).
//   - "mount X PATH [options]": X is a letter with or without ':', in either
//     case, before or after the options. -t takes a type: dir (the default)
//     maps X to PATH; cdrom, floppy and overlay are noted as not mapped.
//     Options that take a value (-size, -freesize, -label, -usecd, -t) take
//     the next argument; any other argument starting with '-' (-ioctl, -ro,
//     -nocachedir, -q ...) is skipped. "mount -u X" unmounts X.
//   - "imgmount X FILE ...": noted as not mapped (a disk image has no host
//     directory); "imgmount -u X" unmounts; a numbered drive (imgmount 2 ...)
//     is a BIOS disk, not a letter, and is ignored.
//   - A letter that is mounted stays so until "mount -u": a second mount of
//     it fails in DOSBox ("already mounted"), so the first mount stays in
//     force and the second is a problem. A mount after an unmount takes over.
//     Z: is DOSBox's own drive and cannot be mounted.
//   - PATH: "~" and "~/..." stand for HOME, "~user/..." for that user's home
//     directory. A relative PATH is taken relative to the directory of the
//     configuration file (made absolute with the current directory when the
//     file was named by a relative path; a symbolic link's own directory,
//     not its target's). DOSBox takes it relative to its own working
//     directory, which a reader cannot know; sysops start DOSBox from the
//     directory that holds its configuration (and a dosbox.conf is only
//     found there), so that directory names the same files in almost every
//     setup, and the answer does not depend on where our programs run.
//     Blanks, quotes, "..", symbolic links and bytes outside ASCII are kept as
//     written; the system resolves them when the path is opened, as it does
//     for DOSBox.
//
// Errors: reading never fails as a whole. A file that cannot be read, that is
// no DOSBox configuration (no "[section]" line), that has no [autoexec], and
// each line DOSBox would refuse add one line to problems ("FILE: ..." or
// "FILE:LINE: ..."); the drives read so far are kept. Nothing here prints or
// throws.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantorel {

// One letter of the map, as the last line that settled it left it.
struct DosboxDrive {
  char letter = '\0';     // 'A' to 'Z'
  std::string hostPath;   // the directory; empty when not mapped
  std::string notMapped;  // why not, when hostPath is empty ("a CD-ROM drive (mount -t cdrom)")
  std::string file;       // the configuration file
  int line = 0;           // its line, from 1
};

struct DosboxConfig {
  std::string file;                  // as named
  std::vector<DosboxDrive> drives;   // in letter order, one per letter
  std::vector<std::string> problems; // one line each, without a newline
};

// Reads the configuration file at path.
DosboxConfig readDosboxConfig(const std::string& path);

// Reads configuration text; file names it in problems and drives, relative
// host paths are taken relative to baseDirectory ("" : as written).
DosboxConfig parseDosboxConfig(std::string_view text, const std::string& file,
                               const std::string& baseDirectory);

// The first configuration file that exists where the DOSBox versions look by
// default for the user running the program, or "" when there is none:
//   ./dosbox.conf, ./dosbox-x.conf (DOSBox and DOSBox-X read these from
//   their working directory first);
//   ~/.dosbox/dosbox-0.74-3.conf, dosbox-0.74-2.conf, dosbox-0.74.conf
//   (DOSBox 0.74 as Debian builds it, and its earlier releases);
//   $XDG_CONFIG_HOME/dosbox/dosbox-staging.conf (DOSBox Staging;
//   XDG_CONFIG_HOME defaults to ~/.config);
//   $XDG_CONFIG_HOME/dosbox-x/dosbox-x*.conf (DOSBox-X, the last name in
//   byte order, which is the newest of its dated versions).
std::string findDosboxConfig();

// The places findDosboxConfig looks, in order (patterns for glob(3)).
std::vector<std::string> dosboxConfigLocations();

}  // namespace vantorel
