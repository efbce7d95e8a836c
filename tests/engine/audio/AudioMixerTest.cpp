/*
 * Checks the mixer's arithmetic and its tree of groups without opening a device. Each group has a
 * named level in decibels, and its gain is its own level combined with those of its parents up to
 * the master. Lookups and changes that fail report it by a false result, kNoGroup or a gain of
 * zero.
 */
#include "engine/audio/AudioMixer.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// Gain is 10^(dB/20), so -6 gives 0.501187 and -20 gives 0.1. At -80 the formula would give
// 0.0001, but the mixer treats that level as silence, and the tolerance of 1e-5 is fine enough to
// tell the two apart.
TEST(AudioMixer, DecibelsToGainTable) {
    struct Case {
        float db;
        float gain;
    };
    const Case cases[] = {{0.0f, 1.0f},      {-6.0f, 0.501187f}, {-20.0f, 0.1f},    {-40.0f, 0.01f},
                          {-56.0f, 0.001585f}, {-80.0f, 0.0f},   {-120.0f, 0.0f},   {6.0f, 1.995262f}};
    for (const Case& c : cases) EXPECT_NEAR(AudioMixer::DecibelsToGain(c.db), c.gain, 1e-5f) << c.db << " dB";
}

TEST(AudioMixer, GainToDecibelsInvertsAndFloorsAtSilence) {
    // Stops at -79 because -80 and below become a gain of zero, from which the level cannot be
    // recovered.
    for (float db : {0.0f, -6.0f, -20.0f, -79.0f}) EXPECT_NEAR(AudioMixer::GainToDecibels(AudioMixer::DecibelsToGain(db)), db, 1e-4f);
    EXPECT_EQ(AudioMixer::GainToDecibels(0.0f), AudioMixer::kMinDecibels);
    // A negative gain has no logarithm and is treated as silence.
    EXPECT_EQ(AudioMixer::GainToDecibels(-1.0f), AudioMixer::kMinDecibels);
}

TEST(AudioMixer, StandardLayoutHasTheFourLevels) {
    AudioMixer m = AudioMixer::Standard();
    for (const char* p : {"MasterVolume", "MusicVolume", "SFXVolume", "AmbienceVolume"}) {
        // Starts away from the expected 0, so the check proves that GetFloat wrote a value.
        float db = 1.0f;
        EXPECT_TRUE(m.GetFloat(p, db)) << p;
        EXPECT_EQ(db, 0.0f) << p;
    }
    EXPECT_NE(m.FindGroup("Music"), AudioMixer::kNoGroup);
    EXPECT_NE(m.FindGroup("SFX"), AudioMixer::kNoGroup);
    EXPECT_NE(m.FindGroup("Ambience"), AudioMixer::kNoGroup);
}

TEST(AudioMixer, GroupGainIncludesMaster) {
    AudioMixer m = AudioMixer::Standard();
    AudioMixer::Group sfx = m.FindGroup("SFX"), music = m.FindGroup("Music");
    ASSERT_TRUE(m.SetFloat("MasterVolume", -6.0f));
    ASSERT_TRUE(m.SetFloat("SFXVolume", -14.0f));
    EXPECT_NEAR(m.Gain(sfx), 0.1f, 1e-5f);  // -20 dB in all
    // Music has only the master's -6 dB on it, as its own level is still 0 and the SFX level does
    // not touch it.
    EXPECT_NEAR(m.Gain(music), 0.501187f, 1e-5f);
    ASSERT_TRUE(m.SetFloat("MasterVolume", -80.0f));
    EXPECT_EQ(m.Gain(sfx), 0.0f);
    EXPECT_EQ(m.Gain(music), 0.0f);
}

TEST(AudioMixer, UnknownParameterChangesNothing) {
    AudioMixer m = AudioMixer::Standard();
    // The version must stay put on a refused change, so comparing versions does not report a
    // change that never happened.
    unsigned before = m.Version();
    EXPECT_FALSE(m.SetFloat("VoiceVolume", -10.0f));
    float db = 0.0f;
    EXPECT_FALSE(m.GetFloat("VoiceVolume", db));
    EXPECT_EQ(m.Version(), before);
    EXPECT_EQ(m.Gain(AudioMixer::kNoGroup), 0.0f);
    EXPECT_EQ(m.Gain(99), 0.0f);
}

// A mixer made without the standard layout already has a master level to set.
TEST(AudioMixer, LevelsAreClampedToTheirRange) {
    AudioMixer m;
    float db = 0.0f;
    m.SetFloat("MasterVolume", -300.0f);
    m.GetFloat("MasterVolume", db);
    EXPECT_EQ(db, AudioMixer::kMinDecibels);
    m.SetFloat("MasterVolume", 90.0f);
    m.GetFloat("MasterVolume", db);
    EXPECT_EQ(db, AudioMixer::kMaxDecibels);
}

TEST(AudioMixer, AddGroupRefusesDuplicatesAndMissingParents) {
    AudioMixer m = AudioMixer::Standard();
    // Three refusals in turn: a group name already taken, a parameter name already taken, and a
    // parent that does not exist.
    EXPECT_EQ(m.AddGroup("SFX", "Other"), AudioMixer::kNoGroup);
    EXPECT_EQ(m.AddGroup("Voice", "SFXVolume"), AudioMixer::kNoGroup);
    EXPECT_EQ(m.AddGroup("Voice", "VoiceVolume", 42), AudioMixer::kNoGroup);
    AudioMixer::Group ui = m.AddGroup("UI", "UIVolume", m.FindGroup("SFX"));
    ASSERT_NE(ui, AudioMixer::kNoGroup);
    m.SetFloat("SFXVolume", -20.0f);
    m.SetFloat("UIVolume", -20.0f);
    // The new group sits under SFX, so -20 and -20 add up to -40 dB, a gain of 0.01.
    EXPECT_NEAR(m.Gain(ui), 0.01f, 1e-6f);
}

TEST(AudioMixer, AssigningALayoutKeepsTheChangeHook) {
    AudioMixer m;
    int calls = 0;
    m.SetChangeHook([](void* user) { ++*static_cast<int*>(user); }, &calls);
    // The hook belongs to the mixer assigned to, not to the layout copied in, and the assignment
    // itself counts as one change.
    m = AudioMixer::Standard();
    EXPECT_EQ(calls, 1);
    m.SetFloat("SFXVolume", -3.0f);
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace engine
