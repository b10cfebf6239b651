#include "bbm/partition/BBMgr_Tellurion2.h"

#include "include/ose.h"

namespace {
constexpr uint32_t kGroups = 3;
// Blocks the regions before the groups need: 513 to D - 1525 holds one.
constexpr uint32_t kLeastBlocks = 513 + kGroups * 398 + 330 + 1;
} // namespace

BadBlockMgr* BBMgr_Tellurion2::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_Tellurion2>(params, 0);
}

void BBMgr_Tellurion2::Initialize()
{
    const uint32_t d = m_dev_blocks;
    if (d < kLeastBlocks) {
        ReportError(553, Text("The Tellurion2 layout needs %u blocks; the part has %u",
                              static_cast<unsigned>(kLeastBlocks), static_cast<unsigned>(d))
                             .c_str());
        return;
    }
    Layout layout;
    layout.rows = {
        {0, 0, Rule::Skip, 0, d - 1},
        {1, 64, Rule::Skip, 1, 64},
        {65, 81, Rule::Runs, 65, 191},
        {82, 192, Rule::OneBlock, 0, 192},
        {193, 448, Rule::Skip, 193, 448},
        {449, 512, Rule::Skip, 449, 512},
        {513, d - 1525, Rule::Skip, 513, d - 1525},
        {d - 1524, d - 331, Rule::Groups, 0, 0},
        {d - 330, d - 1, Rule::Skip, d - 330, d - 1},
    };
    layout.runs = {{2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {3, 2}};
    layout.slots = {{0, true, 1},     {1, false, 65},   {19, false, 193},    {20, true, 193}, {21, false, 449},
                    {22, true, 449},  {23, false, 513}, {24, false, d - 330}, {25, false, d}};
    layout.tables = {{79, 80, 81}};
    InitializeLayout(layout);
}

BBMgr_Tellurion2::~BBMgr_Tellurion2()
{
    dbgprintf("BBMgr_Tellurion2: dtor\n");
}

bool BBMgr_Tellurion2::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Tellurion2", 0x33, "..\\BBMgr_Tellurion2.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
