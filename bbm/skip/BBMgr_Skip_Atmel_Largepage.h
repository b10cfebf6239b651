// Skip with Atmel BBM Largepage: registered under its own name and ID, it
// builds the plain skip scheme.
#pragma once

#include "bbm/skip/BBMgr_Skip.h"

namespace BBMgr_Skip_Atmel_Largepage {
bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E question, void** answer);
}
