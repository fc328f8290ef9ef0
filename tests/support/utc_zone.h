// Local time as UTC for the length of a test, so that DOS dates and times
// made from local time are plain to read; the zone before comes back after.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

class InUtc : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        had_zone = tz != nullptr;
        saved = tz ? tz : "";
        setenv("TZ", "UTC0", 1);
        tzset();
    }
    void TearDown() override
    {
        if (had_zone)
            setenv("TZ", saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool had_zone = false;
    std::string saved;
};
