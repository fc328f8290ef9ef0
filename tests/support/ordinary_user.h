// Root may write any file, so what an ordinary user may not write is tried
// as one: while an AsOrdinaryUser lives, a test run by root acts as the user
// "nobody" in a directory opened to everyone. A test run by another user
// is an ordinary user already and changes nothing.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

class AsOrdinaryUser {
public:
    explicit AsOrdinaryUser(const std::string& dir)
    {
        if (geteuid() != 0)
            return;
        EXPECT_EQ(chmod(dir.c_str(), 0777), 0);
        switched_ = seteuid(NOBODY) == 0;
        EXPECT_TRUE(switched_);
    }
    ~AsOrdinaryUser()
    {
        if (switched_) {
            EXPECT_EQ(seteuid(0), 0);
        }
    }
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

private:
    static constexpr uid_t NOBODY = 65534;
    bool switched_ = false;
};
