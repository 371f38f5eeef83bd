#pragma once

#include "tw/toast/toast_client.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Collects the outcomes of shows, the order they came in and the threads they came on.
class ShowOutcomes {
public:
    tw::toast::ToastClient::ShowDone record(int tag) {
        return [this, tag](std::exception_ptr error) {
            std::lock_guard lock(mutex_);
            tags.push_back(tag);
            threads.push_back(std::this_thread::get_id());
            errors.push_back(error);
            changed_.notify_all();
        };
    }
    size_t size() {
        std::lock_guard lock(mutex_);
        return tags.size();
    }
    bool waitFor(size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return tags.size() >= count; });
    }
    // The error's text, empty for a success.
    std::string message(size_t i) {
        try {
            if (errors.at(i))
                std::rethrow_exception(errors[i]);
            return "";
        } catch (const std::exception& error) {
            return error.what();
        }
    }
    // The kind of ToastError, none for a success or another error.
    std::optional<tw::toast::ToastError::Kind> kind(size_t i) {
        try {
            if (errors.at(i))
                std::rethrow_exception(errors[i]);
        } catch (const tw::toast::ToastError& error) {
            return error.kind();
        } catch (...) {
        }
        return std::nullopt;
    }

    std::vector<int> tags;
    std::vector<std::thread::id> threads;
    std::vector<std::exception_ptr> errors;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
};
