#pragma once
// The whole of one log read in one go, for the exporters and the importer: a bulk read of a
// full log costs less than a thousand single record reads.

#include <vector>

#include "core/store/log_paths.h"
#include "core/store/records.h"

namespace kestrel {

// All whole QSO records in file order; empty when the file does not exist.
std::vector<QsoRecord> ReadAllQsos(const LogPaths& log);
// All whole master records in file order; empty when the file does not exist.
std::vector<MasterRecord> ReadAllMasters(const LogPaths& log);

}  // namespace kestrel
