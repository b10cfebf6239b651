#include "bbm/partition/BBMgr_Tellurion2_1_27.h"

#include "include/ose.h"

namespace {
constexpr const char* kLanguageFeature = "Tellurion2 - language cnt";
// The skip region before the groups starts at block 449.
constexpr uint32_t kGroupsFrom = 449;
} // namespace

BadBlockMgr* BBMgr_Tellurion2_1::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_Tellurion2_1>(params, 0);
}

// The groups must leave the fixed regions before them whole.
void BBMgr_Tellurion2_1::Initialize()
{
    SFValueGetPrivate(kLanguageFeature, &m_dwLanguageCnt);
    if (m_dwLanguageCnt != 4 && m_dwLanguageCnt != 5) {
        ReportError(553, "Parameter out of range: Tellurion2 - language cnt ");
        return;
    }
    const uint32_t d = m_dev_blocks;
    const uint64_t groupBlocks = uint64_t{kGroupBlocks} * m_dwLanguageCnt;
    if (groupBlocks + kGroupsFrom > d) {
        ReportError(553, Text("Invalid setting for \"%s\": %u (%u groups of %u blocks start below block %u on the "
                              "part's %u blocks)",
                              kLanguageFeature, static_cast<unsigned>(m_dwLanguageCnt),
                              static_cast<unsigned>(m_dwLanguageCnt), static_cast<unsigned>(kGroupBlocks),
                              static_cast<unsigned>(kGroupsFrom), static_cast<unsigned>(d))
                             .c_str());
        return;
    }
    const uint32_t groups = d - static_cast<uint32_t>(groupBlocks);
    Layout layout;
    layout.rows = {
        {0, 0, Rule::Skip, 0, d - 1},
        {1, 64, Rule::Skip, 1, 64},
        {65, 87, Rule::Runs, 65, 127},
        {88, 128, Rule::OneBlock, 0, 128},
        {129, 384, Rule::Skip, 129, 384},
        {385, 448, Rule::Skip, 385, 448},
        {kGroupsFrom, groups - 1, Rule::Skip, kGroupsFrom, groups - 1},
        {groups, d - 1, Rule::Groups, 0, 0},
    };
    layout.runs = {{1, 0}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {4, 1}, {4, 2}};
    layout.slots = {{0, true, 1},     {1, false, 65},   {22, false, 129}, {23, true, 129},
                    {24, false, 385}, {25, true, 385},  {26, false, 449}};
    layout.tables = {{80, 81, 82}, {84, 85, 86}};
    InitializeLayout(layout);
}

BBMgr_Tellurion2_1::~BBMgr_Tellurion2_1()
{
    dbgprintf("BBMgr_Tellurion2_1: dtor\n");
}

bool BBMgr_Tellurion2_1::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Tellurion2", 0x41, "..\\BBMgr_Tellurion2_1_27.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
