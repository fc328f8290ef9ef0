// Local time as UTC, so that DOS dates and times made from local time are
// plain to read; the zone before comes back after. UtcZone holds it for the
// life of the object, InUtc for the length of a test.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include <gtest/gtest.h>

class UtcZone {
public:
    UtcZone()
    {
        const char* tz = std::getenv("TZ");
        had_zone_ = tz != nullptr;
        saved_ = tz ? tz : "";
        setenv("TZ", "UTC0", 1);
        tzset();
    }
    ~UtcZone()
    {
        if (had_zone_)
            setenv("TZ", saved_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    UtcZone(const UtcZone&) = delete;
    UtcZone& operator=(const UtcZone&) = delete;

private:
    bool had_zone_ = false;
    std::string saved_;
};

class InUtc : public ::testing::Test {
protected:
    void SetUp() override { zone_.emplace(); }
    void TearDown() override { zone_.reset(); }

private:
    std::optional<UtcZone> zone_;
};
