// The counting rule of the shared room: which changes of the sources on air
// start, stop, restart or renew it.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "obs-studio/room_activity.h"

namespace {

using obs_rules::RoomActivity;
using obs_rules::RoomChange;

enum class Event { On, Off, Settings, Room };

struct Step {
    Event event;
    RoomActivity::Key source;
    RoomChange expected;
    bool runningAfter;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
};

constexpr RoomActivity::Key A = 1, B = 2, C = 3;

TEST(RoomActivity, StartsOnTheFirstSourceAndStopsWhenTheLastLeaves)
{
    const Case cases[] = {
        {"one source on and off",
         {{Event::On, A, RoomChange::Start, true}, {Event::Off, A, RoomChange::Stop, false}}},
        // The same source in both scenes: a switch between them with a fade
        // shows it in both for a while; OBS counts it once.
        {"a scene switch with the same source",
         {{Event::On, A, RoomChange::Start, true},
          {Event::On, A, RoomChange::None, true},
          {Event::Off, A, RoomChange::Stop, false}}},
        // Scene 1 holds A, scene 2 holds A and B: switching back and forth
        // (a fade overlaps, a cut takes B first) never stops the room.
        {"switches between scenes with different sources",
         {{Event::On, A, RoomChange::Start, true},
          {Event::On, B, RoomChange::None, true},
          {Event::Off, B, RoomChange::None, true},
          {Event::On, B, RoomChange::None, true},
          {Event::Off, A, RoomChange::None, true},
          {Event::On, A, RoomChange::None, true},
          {Event::Off, B, RoomChange::None, true},
          {Event::Off, A, RoomChange::Stop, false}}},
        // A cut from a scene with only A to one with only B: B is shown
        // before A leaves.
        {"a cut from one source to another",
         {{Event::On, A, RoomChange::Start, true},
          {Event::On, B, RoomChange::None, true},
          {Event::Off, A, RoomChange::None, true},
          {Event::Off, B, RoomChange::Stop, false}}},
        {"hiding one of two",
         {{Event::On, A, RoomChange::Start, true},
          {Event::On, B, RoomChange::None, true},
          {Event::Off, B, RoomChange::None, true},
          {Event::On, B, RoomChange::None, true}}},
        {"off without on, twice off",
         {{Event::Off, A, RoomChange::None, false},
          {Event::On, A, RoomChange::Start, true},
          {Event::Off, A, RoomChange::Stop, false},
          {Event::Off, A, RoomChange::None, false}}},
        {"on air again after the last left",
         {{Event::On, A, RoomChange::Start, true},
          {Event::Off, A, RoomChange::Stop, false},
          {Event::On, C, RoomChange::Start, true}}},
        // Settings of a source on air go to the room at once; another room
        // restarts it. A source off the air changes nothing.
        {"settings on and off the air",
         {{Event::Settings, A, RoomChange::None, false},
          {Event::Room, A, RoomChange::None, false},
          {Event::On, A, RoomChange::Start, true},
          {Event::Settings, A, RoomChange::Renew, true},
          {Event::Room, A, RoomChange::Restart, true},
          {Event::Room, B, RoomChange::None, true},
          {Event::On, B, RoomChange::None, true},
          {Event::Room, B, RoomChange::Restart, true},
          {Event::Off, B, RoomChange::None, true},
          {Event::Settings, B, RoomChange::None, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoomActivity rule;
        std::size_t index = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE("step " + std::to_string(index++));
            RoomChange got = RoomChange::None;
            switch (step.event) {
                case Event::On:
                    got = rule.Activate(step.source);
                    break;
                case Event::Off:
                    got = rule.Deactivate(step.source);
                    break;
                case Event::Settings:
                    got = rule.SettingsChanged(step.source, false);
                    break;
                case Event::Room:
                    got = rule.SettingsChanged(step.source, true);
                    break;
            }
            EXPECT_EQ(got, step.expected);
            EXPECT_EQ(rule.Running(), step.runningAfter);
        }
    }
}

TEST(RoomActivity, CountsEachSourceOnce)
{
    RoomActivity rule;
    EXPECT_EQ(rule.Activate(A), RoomChange::Start);
    EXPECT_EQ(rule.Activate(B), RoomChange::None);
    EXPECT_EQ(rule.Activate(B), RoomChange::None);
    EXPECT_EQ(rule.ActiveSources(), 2u);
    EXPECT_TRUE(rule.IsActive(B));
    EXPECT_FALSE(rule.IsActive(C));
    EXPECT_EQ(rule.Deactivate(B), RoomChange::None);
    EXPECT_EQ(rule.ActiveSources(), 1u);
    EXPECT_EQ(rule.Deactivate(A), RoomChange::Stop);
    EXPECT_EQ(rule.ActiveSources(), 0u);
}

// The guarded form hands over each change under its lock, in order.
TEST(RoomActivity, TheSharedFormHandsOverEachChange)
{
    mirovan_obs::SharedRoomActivity room;
    std::vector<RoomChange> seen;
    const auto note = [&](RoomChange change) { seen.push_back(change); };
    room.Activate(A, note);
    room.Activate(B, note);
    room.SettingsChanged(B, true, note);
    EXPECT_TRUE(room.Running());
    EXPECT_EQ(room.ActiveSources(), 2u);
    room.Deactivate(A, note);
    room.Deactivate(B, note);
    EXPECT_FALSE(room.Running());
    EXPECT_EQ(seen, (std::vector<RoomChange>{RoomChange::Start, RoomChange::None, RoomChange::Restart,
                                             RoomChange::None, RoomChange::Stop}));
    // Closed (the module unloads): nothing more reaches the component.
    room.Activate(A, note);
    room.Close();
    room.Deactivate(A, note);
    room.Activate(B, note);
    EXPECT_EQ(seen.back(), RoomChange::None);
    EXPECT_EQ(seen.size(), 8u);
    EXPECT_EQ(seen[5], RoomChange::Start);
}

// OBS's threads at once: the graphics thread's activations, the destruction
// thread's removals, updates. Whatever the interleaving, the changes handed
// over alternate Start, Stop, Start, … (never two starts without a stop
// between them), Restart and Renew only while running, and all off the air
// the room ends stopped.
TEST(RoomActivity, TheSharedFormKeepsItsChangesInOrderAcrossThreads)
{
    mirovan_obs::SharedRoomActivity room;
    std::vector<RoomChange> seen;  // appended under the room's lock
    const auto note = [&](RoomChange change) {
        if (change != RoomChange::None) seen.push_back(change);
    };
    constexpr int kThreads = 6;
    constexpr int kRounds = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const auto key = static_cast<RoomActivity::Key>(t + 1);
            for (int i = 0; i < kRounds; ++i) {
                room.Activate(key, note);
                room.SettingsChanged(key, i % 3 == 0, note);
                room.Deactivate(key, note);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_FALSE(room.Running());
    ASSERT_FALSE(seen.empty());
    bool running = false;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        switch (seen[i]) {
            case RoomChange::Start:
                ASSERT_FALSE(running) << "a second start at " << i;
                running = true;
                break;
            case RoomChange::Stop:
                ASSERT_TRUE(running) << "a stop without a start at " << i;
                running = false;
                break;
            default:
                ASSERT_TRUE(running) << "a change of settings for a stopped room at " << i;
        }
    }
    EXPECT_FALSE(running);
}

}  // namespace
