#include "bbm/partition/QmpPartitionList.h"

void QmpPartitionList::Initialize()
{
    InitializeWithGaps(kQmpNames, true);
    BuildSettingProgram(MarkCodes());
}
