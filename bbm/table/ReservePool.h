// A reserve of replacement blocks, blocks [bottom, top) of a socket, from
// which a scheme replaces the bad blocks of its sockets' lists. The i-th
// replaced entry of a socket's list (in ascending block order) gets the
// (i + 1)-th good block of the pool, counted from top - 1 downward or from
// bottom upward, passing over the listed blocks; the replacement is kept in
// the entry's `value` word. A socket that the scheme fails is placed
// nowhere: every translation answers kNoBlock for it, so that the
// algorithm leaves it out and no replacement of a failed socket is read.
//
//   ReservePool pool{*this, ReservePool::Direction::Downward};
//   pool.Bounds(top - blocks, top);     // once, or per socket
//   pool.CheckTop(feature, top, blocks, program_limit);   // a top set by a feature
//   pool.Restart();                     // at each power-up
//   pool.Assign(dut, limit) / pool.Fail(dut), or pool.ReplaceWithin(...);
//   pool.Translate(logical, phys);      // or Place(dut, logical)
#pragma once

#include <cstdint>
#include <functional>
#include <source_location>

#include "bbm/BadBlockMgr.h"

class ReservePool {
public:
    enum class Direction {
        Downward, // from top - 1 down
        Upward,   // from bottom up
    };

    ReservePool(BadBlockMgr& owner, Direction direction) : m_owner(owner), m_direction(direction) {}

    // The pool of every socket, or of one socket whose top differs.
    void Bounds(uint32_t bottom, uint32_t top);
    void Bounds(uint32_t dut, uint32_t bottom, uint32_t top);
    uint32_t Bottom(uint32_t dut) const { return m_bottom[dut]; }
    uint32_t Top(uint32_t dut) const { return m_top[dut]; }

    // Checks a reserve of `blocks` blocks ending below `top`, which the
    // feature `feature` sets: error 553 `Invalid setting for "<feature>": top
    // (at most D)` when the top lies past the device end, and `(at least
    // program_limit + blocks)` when the reserve would begin below the
    // program limit, among the blocks that the image fills.
    void CheckTop(const char* feature, uint32_t top, uint32_t blocks, uint32_t program_limit,
                  std::source_location where = std::source_location::current()) const;

    // A new power-up: no socket is failed.
    void Restart();
    // Replaces DUT d's listed blocks below `limit` as above; an entry for
    // which the pool holds no good block more gets kNoBlock. Entries from
    // `limit` on keep their own block. Answers the first listed block below
    // `limit` left without a replacement, kNoBlock when every one has one.
    uint32_t Assign(uint32_t dut, uint32_t limit);
    // The i-th good block (counted from 0) of DUT d's pool in its
    // direction; kNoBlock when the pool has fewer.
    uint32_t NthGood(uint32_t dut, uint32_t i) const;

    // The power-up of the schemes whose reserve takes one bad block per
    // reserved block: a socket listing more blocks than `reserved` fails with
    // "Found too many bad blocks: n, on DUT<socket>, max allowed is
    // <reserved> \n" and is placed nowhere; every other one gets its
    // replacements below the pool's bottom (they all fit), then `build(dut)`.
    // Answers true when the host asked to stop.
    bool ReplaceWithin(uint32_t reserved, const std::function<void(uint32_t)>& build);

    void Fail(uint32_t dut) { m_failed[dut] = true; }
    bool Failed(uint32_t dut) const { return m_failed[dut]; }

    // Where `logical` goes on DUT d: kNoBlock on a failed socket, else the
    // replacement of its list entry, else the block itself.
    uint32_t Place(uint32_t dut, uint32_t logical) const;
    void Translate(uint32_t logical, uint32_t* phys) const;

private:
    BadBlockMgr& m_owner;
    Direction m_direction;
    uint32_t m_bottom[4] = {};
    uint32_t m_top[4] = {};
    bool m_failed[4] = {};
};
