#pragma once

// What the pairing tests share: pointing the request at a server, and how a pairing ended.
#include "services/pairing_request.h"
#include "tw/async/future.h"
#include "tw/errors.h"
#include "tw/http/transport_error.h"
#include "tw/http/url.h"

#include <cstdlib>
#include <ostream>
#include <string>

namespace tidewink::testing {

// Sets TIDEWINK_PAIRING_URL for this process; the empty text removes it.
inline void setPairingUrl(const std::string& value) {
#ifdef _WIN32
    _putenv_s(tidewink::pairingUrlVariable, value.c_str()); // an empty value removes it
#else
    if (value.empty())
        unsetenv(tidewink::pairingUrlVariable);
    else
        setenv(tidewink::pairingUrlVariable, value.c_str(), 1);
#endif
}

// How a pairing ended: the user id, or the failure's kind and text.
struct Outcome {
    std::string kind;
    std::string text;
    bool operator==(const Outcome&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    return out << outcome.kind << " \"" << outcome.text << "\"";
}

inline Outcome paired(std::string userId) {
    return {"paired", std::move(userId)};
}

inline Outcome outcomeOf(tw::Future<std::string>& future) {
    try {
        return paired(future.get());
    } catch (const tw::Exception& error) {
        return {"app error", error.what()};
    } catch (const tw::TypeError& error) {
        return {"type error", error.what()};
    } catch (const tw::FormatError& error) {
        return {"format error", error.what()};
    } catch (const tw::http::TransportError& error) {
        return {"transport error", error.what()};
    } catch (const tw::http::UrlError& error) {
        return {"URL error", error.what()};
    } catch (const std::exception& error) {
        return {"other", error.what()};
    }
}

inline Outcome appError(std::string message) {
    return {"app error", "Exception: " + message};
}

} // namespace tidewink::testing
