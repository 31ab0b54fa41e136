#pragma once

#include <QString>

namespace lanora::platform {

// Appends one line and its line end ("\r\n", the line end of the program's log files) to a
// log file such as "Error.log", "DataError.log" or "Dump.log", creating the file when it is
// missing. The file is opened and closed around each line, so nothing already logged is lost
// when the program dies. The text is written as UTF-8, as it is given (a block of several
// lines brings its own "\r\n" between them). False when the file cannot be written.
bool appendLogLine(const QString& path, const QString& line);

} // namespace lanora::platform
