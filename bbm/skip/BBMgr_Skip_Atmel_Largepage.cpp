#include "bbm/skip/BBMgr_Skip_Atmel_Largepage.h"

bool BBMgr_Skip_Atmel_Largepage::QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BadBlockMgr::BB_SCHEME_IDENTITY kScheme{"Skip with Atmel BBM Largepage", 0xB5,
                                                            "..\\BBMgr_Skip_Atmel_Largepage.cpp",
                                                            &BBMgr_Skip::Construct};
    return BadBlockMgr::AnswerQuery(kScheme, question, answer);
}
