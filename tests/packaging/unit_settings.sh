# Reading a systemd unit's [Service] settings; sourced by the systemd tests.

# unit_setting UNIT KEY: the values of KEY in UNIT's [Service] section, one a
# line, as systemd takes them: an empty assignment drops the values before
# it. For a setting that takes one value, the last line is the one in force.
unit_setting() {
  awk -v key="$2" '
    /^\[/ { section = $0; next }
    section == "[Service]" && index($0, key "=") == 1 {
      value = substr($0, length(key) + 2)
      if (value == "") count = 0
      else values[++count] = value
    }
    END { for (i = 1; i <= count; i++) print values[i] }' "$1"
}

# unit_value UNIT KEY NODE: the value in force of a one-value setting, with
# the instance specifier %i standing for NODE.
unit_value() {
  unit_setting "$1" "$2" | tail -n 1 | sed "s/%i/$3/g"
}
