/*
 * Fills a configuration record with fixed defaults and gives its raw bytes, so that a test can
 * write a file or compare one with what the editor saved.
 */
#include "support/saved_record.h"

namespace vantorel::testing {

ConfigRecord savedRecord(std::string_view nodeId, char addOverlay) {
  // Zeroes the record first, so bytes that no field below sets have a known value.
  ConfigRecord record{};
  setFormField(record.bbsName, "YOUR BBS NAME", 24);
  setFormField(record.sysopFirstName, "Carrier", 15);
  setFormField(record.sysopLastName, "Dropper", 25);
  setFormField(record.logDir, "C:\\WC30", 43);
  setFormField(record.bulletinPath, "C:\\WC30\\DISP\\HELLO9.BBS", 43);
  setFormField(record.headerCode, "@78@", 4);
  setFormField(record.headingCode, "@09@", 4);
  setFormField(record.detail1Code, "@0F@", 4);
  setFormField(record.detail2Code, "@09@", 4);
  setFormField(record.detail3Code, "@0B@", 4);
  setFormField(record.sysopCode, "@0C@", 4);
  setSlot(record.nodeId, nodeId);
  setSlot(record.version, RECORD_VERSION);
  record.addOverlay[0] = addOverlay;
  return record;
}

std::string recordBytes(const ConfigRecord& record) {
  // The explicit length keeps the NULs inside the record.
  return std::string(reinterpret_cast<const char*>(&record), RECORD_SIZE);
}

}  // namespace vantorel::testing
