// The Skip scheme as the base of partition schemes: its behaviour
// unchanged, and the services that the partition pieces take from the
// scheme that runs them.
#pragma once

#include "bbm/MarkProgram.h"
#include "bbm/partition/SchemeServices.h"
#include "bbm/skip/BBMgr_Skip.h"

class PartitionSkip : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;

protected:
    // The host, the lists, socket failures and error reports of this scheme.
    SchemeServices Services();
    // Unless built: `program` of `length` codes that the mark settings give
    // (MarkProgram::SettingCodes), ended in its last code. An Offset that
    // the scan could not reach is error 553 naming the setting; a bus
    // neither 8 nor 16 bits wide, the bus-width error.
    void BuildSettingProgram(MarkProgram& program, uint32_t length);
};
