#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace tw::localbackend {

// Limits the failed pairing attempts of each PC user: after `maxFailures` wrong, used or expired
// codes the user is refused for `cooldown`. Failures further apart than `cooldown` are forgotten,
// and a success forgets them all. Attempts still running count as failures until they end, so
// parallel requests cannot outrun the limit. Thread-safe.
class AttemptLimiter {
public:
    using Clock = std::chrono::steady_clock;

    struct Config {
        int maxFailures = 5;
        Clock::duration cooldown = std::chrono::minutes(5);
    };

    explicit AttemptLimiter(Config config);

    // Starts an attempt. Returns nullopt when it may go on, else how long the user must wait.
    // Every started attempt ends with exactly one of succeeded, failed or abandoned.
    std::optional<Clock::duration> begin(const std::string& user, Clock::time_point now);
    void succeeded(const std::string& user);
    void failed(const std::string& user, Clock::time_point now);
    // The attempt ended without an answer about the code (the backend could not be reached).
    void abandoned(const std::string& user);

private:
    struct Entry {
        int failures = 0;
        int running = 0;
        Clock::time_point lastFailure{};
        Clock::time_point blockedUntil{};
    };

    void forgetStale(Entry& entry, Clock::time_point now) const;
    void prune(Clock::time_point now);

    Config config_;
    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};

} // namespace tw::localbackend
