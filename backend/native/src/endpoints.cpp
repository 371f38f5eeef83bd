/*
 * Derives every URL the client uses from the API key, the project id and the optional emulator
 * hosts, and rejects options that cannot form them with permanent errors. An emulator replaces the
 * hosted base with plain HTTP on its host:port, and the hosted service names then become path
 * prefixes under that base.
 */
#include "tw/backend/native/endpoints.h"

#include "tw/backend/native/backend_error.h"
#include "tw/backend/native/rest.h"
#include "tw/http/url.h"

namespace tw::backend::native {

namespace {

BackendError invalid(BackendError::Service service, std::string message) {
    return BackendError(service, "invalid-argument", std::move(message), BackendError::Severity::Permanent);
}

// "http://host:port" for an emulator, after checking that it names this machine.
std::string emulatorBase(const std::string& hostPort, const char* variable, BackendError::Service service) {
    const std::string base = "http://" + hostPort;
    try {
        const tw::http::Url url = tw::http::parseAllowedUrl(base + "/");
        if (url.target != "/" || hostPort.find(':') == std::string::npos)
            throw tw::http::UrlError("Invalid URL: expected host:port");
    } catch (const tw::http::UrlError& error) {
        throw invalid(service, std::string(variable) + " must be a loopback host:port (\"" + hostPort +
                                   "\"): " + error.what());
    }
    return base;
}

} // namespace

Endpoints Endpoints::resolve(const BackendOptions& options, const ClientSettings& settings) {
    if (options.apiKey.empty())
        throw invalid(BackendError::Service::Auth, "The backend options have no API key.");
    // A slash is refused because the project id is spliced into URL paths and the documents name.
    if (options.projectId.empty() || options.projectId.find('/') != std::string::npos)
        throw invalid(BackendError::Service::Firestore, "The backend options have no valid project id.");

    std::string identityBase = "https://identitytoolkit.googleapis.com";
    std::string tokenBase = "https://securetoken.googleapis.com";
    if (!settings.authEmulatorHost.empty()) {
        const std::string base = emulatorBase(settings.authEmulatorHost, "FIREBASE_AUTH_EMULATOR_HOST",
                                              BackendError::Service::Auth);
        identityBase = base + "/identitytoolkit.googleapis.com";
        tokenBase = base + "/securetoken.googleapis.com";
    }
    std::string storeBase = "https://firestore.googleapis.com";
    if (!settings.firestoreEmulatorHost.empty())
        storeBase = emulatorBase(settings.firestoreEmulatorHost, "FIRESTORE_EMULATOR_HOST",
                                 BackendError::Service::Firestore);

    Endpoints endpoints;
    // The key is percent-encoded so that it stays a single query value.
    const std::string key = "?key=" + percentEncoded(options.apiKey);
    endpoints.signUpUrl = identityBase + "/v1/accounts:signUp" + key;
    endpoints.tokenUrl = tokenBase + "/v1/token" + key;
    endpoints.documentsName = "projects/" + options.projectId + "/databases/(default)/documents";
    endpoints.documentsUrl = storeBase + "/v1/" + endpoints.documentsName;
    // Pairs the identity base with the project id, so a user kept for an emulator or another
    // project does not match and is not loaded.
    endpoints.authIdentity = identityBase + "|" + options.projectId;
    return endpoints;
}

} // namespace tw::backend::native
