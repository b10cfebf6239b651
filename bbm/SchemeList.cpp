#include "bbm/SchemeList.h"

#include "bbm/BBMgr_None.h"
#include "bbm/BadBlockMgr.h"

void RegisterBBSchemes()
{
    // The registry's order: a job's scheme ID selects the first registered
    // scheme with that ID, so every scheme takes its fixed place in this list.
    static constexpr BadBlockMgr::QueryFn kSchemes[] = {
        &BBMgr_None::QueryBBScheme,
    };
    // Registration happens once per module load, as static initialisers do.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    for (BadBlockMgr::QueryFn query : kSchemes)
        BadBlockMgr::AddBBScheme(query);
}
