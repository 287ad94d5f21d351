#pragma once
// The fault seam lives beside the file module it watches; this name stays for the journal and
// the transaction until they open their files through that module too.
#include "core/common/fault_injection.h"
