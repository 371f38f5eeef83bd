/*
 * Keeps one entry per PC user under a single mutex, counting past failures and attempts still in
 * flight. begin admits an attempt only while no block is active and failures plus running attempts
 * stay below maxFailures. succeeded, failed and abandoned each close one running attempt. Stale
 * failures are dropped whenever an entry is touched, and the map is swept only once it holds at
 * least kPruneThreshold users.
 */
#include "attempt_limiter.h"

namespace tw::localbackend {

namespace {

// Past this many users the limiter sweeps out those with nothing left to remember.
constexpr std::size_t kPruneThreshold = 4096;

} // namespace

AttemptLimiter::AttemptLimiter(Config config) : config_(config) {}

void AttemptLimiter::forgetStale(Entry& entry, Clock::time_point now) const {
    // A count at maxFailures with no active block means the block has run out, so it resets too.
    // For example, 2 failures with the last 6 minutes ago and a 5-minute cooldown drop to 0.
    // Running attempts are left as they are.
    const bool blocked = entry.blockedUntil > now;
    if (!blocked && entry.failures > 0 &&
        (entry.failures >= config_.maxFailures || now - entry.lastFailure >= config_.cooldown)) {
        entry.failures = 0;
        entry.blockedUntil = {};
    }
}

void AttemptLimiter::prune(Clock::time_point now) {
    if (entries_.size() < kPruneThreshold)
        return;
    for (auto it = entries_.begin(); it != entries_.end();) {
        forgetStale(it->second, now);
        if (it->second.failures == 0 && it->second.running == 0)
            it = entries_.erase(it);
        else
            ++it;
    }
}

std::optional<AttemptLimiter::Clock::duration> AttemptLimiter::begin(const std::string& user,
                                                                     Clock::time_point now) {
    std::lock_guard lock(mutex_);
    prune(now);
    Entry& entry = entries_[user];
    forgetStale(entry, now);
    if (entry.blockedUntil > now)
        return entry.blockedUntil - now;
    // With maxFailures 5, 3 failures and 2 running attempts refuse a further one for now, since
    // either running attempt may still fail.
    if (entry.failures + entry.running >= config_.maxFailures)
        return std::chrono::seconds(1); // only running attempts stand in the way
    ++entry.running;
    return std::nullopt;
}

void AttemptLimiter::succeeded(const std::string& user) {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(user);
    if (it == entries_.end())
        return;
    // Erasing also drops the failures; while other attempts are still running they are reset
    // instead.
    if (--it->second.running <= 0)
        entries_.erase(it);
    else
        it->second.failures = 0;
}

void AttemptLimiter::failed(const std::string& user, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    Entry& entry = entries_[user];
    if (entry.running > 0)
        --entry.running;
    forgetStale(entry, now);
    ++entry.failures;
    entry.lastFailure = now;
    if (entry.failures >= config_.maxFailures)
        entry.blockedUntil = now + config_.cooldown;
}

void AttemptLimiter::abandoned(const std::string& user) {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(user);
    if (it == entries_.end())
        return;
    if (--it->second.running <= 0 && it->second.failures == 0)
        entries_.erase(it);
}

} // namespace tw::localbackend
