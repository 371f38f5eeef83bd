// tidewink-pairing: the pairing service of the local backend. It answers POST on "/" (the pairing
// endpoint is scheme, host and port alone) and listens on 127.0.0.1 only.

#include "pairing_service.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <httplib.h>
#include <iostream>
#include <mutex>
#include <thread>

namespace {

using namespace tw::localbackend;

// Printed to stdout for --help and to stderr after every usage error.
constexpr const char* kUsage = R"(usage: tidewink-pairing [options]
  --port N                  port on 127.0.0.1 (default 0: a free one)
  --port-file FILE          write the port there once listening
  --auth-emulator HOST:PORT default $FIREBASE_AUTH_EMULATOR_HOST
  --firestore-emulator HOST:PORT default $FIRESTORE_EMULATOR_HOST
  --project ID              default tidewinkcloud
  --api-key KEY             key sent to the authentication emulator (default localbackend)
  --max-failures N          failed attempts before a PC user must wait (default 5)
  --cooldown-seconds S      how long it waits (default 300)
)";

// The HTTP library refuses bodies above 16 KiB itself and then hands over to the error handler
// below with status 413.
constexpr std::size_t kMaxBody = 16 * 1024;
constexpr const char* kJsonType = "application/json; charset=utf-8";

// Serializes log lines, since the handlers run on the server's worker threads.
std::mutex logMutex;

void log(const std::string& line) {
    std::lock_guard lock(logMutex);
    std::cerr << "pairing: " << line << std::endl;
}

[[noreturn]] void usageError(const std::string& message) {
    std::cerr << "tidewink-pairing: " << message << "\n" << kUsage;
    std::exit(2);
}

// The whole text must be a number no smaller than min. "12x" fails the length check, and an
// out-of-range value throws and is caught. Both end in usageError, which exits, so nothing returns
// after it.
int toInt(const std::string& text, const char* option, int min) {
    try {
        std::size_t used = 0;
        const int value = std::stoi(text, &used);
        if (used == text.size() && value >= min)
            return value;
    } catch (const std::exception&) {
    }
    usageError(std::string(option) + " wants a whole number of at least " + std::to_string(min));
}

// An option given on the command line wins over the environment variable, and an empty variable
// counts as unset. A text that HostPort::parse rejects becomes a usage error with exit code 2.
HostPort hostFrom(const std::string& given, const char* variable, const char* option) {
    std::string text = given;
    if (text.empty()) {
        const char* env = std::getenv(variable);
        text = env ? env : "";
    }
    if (text.empty())
        usageError(std::string(option) + " is missing and " + variable + " is not set");
    try {
        return HostPort::parse(text);
    } catch (const std::invalid_argument& e) {
        usageError(std::string(option) + ": " + e.what());
    }
}

void writePortFile(const std::filesystem::path& path, int port) {
    // Written whole and renamed, so whoever waits for it never reads half a number.
    const auto tmp = path.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << port << "\n";
        if (!out)
            throw std::runtime_error("cannot write " + tmp);
    }
    std::filesystem::rename(tmp, path);
}

void sendJson(httplib::Response& res, int status, const nlohmann::json& body) {
    res.status = status;
    res.set_content(body.dump(), kJsonType);
}

} // namespace

int main(int argc, char** argv) {
    int port = 0;
    std::string portFile, authHost, firestoreHost;
    PairingService::Config config;
    // Every option but --help takes a value, so a lone trailing word, known or not, is reported as
    // unknown or missing its value.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (i + 1 >= argc)
            usageError("unknown option or missing value: " + arg);
        const std::string value = argv[++i];
        if (arg == "--port")
            port = toInt(value, "--port", 0);
        else if (arg == "--port-file")
            portFile = value;
        else if (arg == "--auth-emulator")
            authHost = value;
        else if (arg == "--firestore-emulator")
            firestoreHost = value;
        else if (arg == "--project")
            config.projectId = value;
        else if (arg == "--api-key")
            config.apiKey = value;
        else if (arg == "--max-failures")
            config.limits.maxFailures = toInt(value, "--max-failures", 1);
        else if (arg == "--cooldown-seconds")
            config.limits.cooldown = std::chrono::seconds(toInt(value, "--cooldown-seconds", 0));
        else
            usageError("unknown option " + arg);
    }
    // toInt has already refused negative ports, so only the upper bound is left to check.
    if (port > 65535)
        usageError("--port wants 0 to 65535");
    config.auth = hostFrom(authHost, "FIREBASE_AUTH_EMULATOR_HOST", "--auth-emulator");
    config.firestore = hostFrom(firestoreHost, "FIRESTORE_EMULATOR_HOST", "--firestore-emulator");

    // SIGINT and SIGTERM are taken by one thread that stops the server; the server's own threads,
    // started later, inherit the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Must run before any thread starts. A thread that left these signals unblocked could receive
    // one and end the process by the default action instead of stopping the server.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    PairingService service(config);
    httplib::Server server;
    server.set_payload_max_length(kMaxBody);

    // Runs before routing and checks the path first, so a GET on another path is a 404, not a 405.
    // Only POST on "/" goes on to the handler.
    server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        if (req.path != "/") {
            sendJson(res, 404, {{"error", pairing_texts::kNotFound}});
        } else if (req.method != "POST") {
            res.set_header("Allow", "POST");
            sendJson(res, 405, {{"error", pairing_texts::kOnlyPost}});
        } else {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        log(req.method + " " + req.path + " " + std::to_string(res.status));
        return httplib::Server::HandlerResponse::Handled;
    });
    // The PairingReply decides the status and body. The handler only adds WWW-Authenticate for a
    // 401 and Retry-After when the reply names a wait, then logs the reply's note.
    server.Post("/", [&service](const httplib::Request& req, httplib::Response& res) {
        const PairingReply reply = service.pair(req.get_header_value("Authorization"),
                                                req.get_header_value("Content-Type"), req.body);
        if (reply.status == 401)
            res.set_header("WWW-Authenticate", "Bearer");
        if (reply.retryAfterSeconds)
            res.set_header("Retry-After", std::to_string(*reply.retryAfterSeconds));
        sendJson(res, reply.status, reply.body);
        log("POST / " + std::to_string(reply.status) + " " + reply.logNote);
    });
    // The library's own refusals (a body over the limit, a request it cannot read) get JSON too.
    const httplib::Server::HandlerWithResponse errorHandler = [](const httplib::Request& req,
                                                                 httplib::Response& res) {
        // A body that is already set came from a handler and is left as it stands; only the
        // library's empty refusals get a JSON text.
        if (!res.body.empty())
            return httplib::Server::HandlerResponse::Unhandled;
        const char* text = res.status == 413 ? pairing_texts::kTooLarge : pairing_texts::kMalformed;
        sendJson(res, res.status, {{"error", text}});
        log(req.method + " " + req.path + " " + std::to_string(res.status));
        return httplib::Server::HandlerResponse::Handled;
    };
    server.set_error_handler(errorHandler);
    // The client sees only the generic text; the exception's message, when there is one, goes to
    // the log.
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "unknown exception";
        try {
            std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        sendJson(res, 500, {{"error", pairing_texts::kInternal}});
        log("500 " + what);
    });

    const std::string host = "127.0.0.1";
    // Port 0 lets the system choose; the chosen port is the one written to the port file and
    // logged.
    if (port == 0) {
        port = server.bind_to_any_port(host);
        if (port <= 0) {
            std::cerr << "tidewink-pairing: cannot bind a port on " << host << "\n";
            return 1;
        }
    } else if (!server.bind_to_port(host, port)) {
        std::cerr << "tidewink-pairing: cannot listen on " << host << ":" << port << " (in use?)\n";
        return 1;
    }
    // Written only after binding has succeeded, so a process that waits for the file can connect
    // as soon as it reads it.
    try {
        if (!portFile.empty())
            writePortFile(portFile, port);
    } catch (const std::exception& e) {
        std::cerr << "tidewink-pairing: " << e.what() << "\n";
        return 1;
    }

    // Waits for SIGINT or SIGTERM, then stop() makes listen_after_bind return in the main thread.
    std::thread stopper([&server, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        log("stopping on signal " + std::to_string(signal));
        server.stop();
    });
    log("listening on http://" + host + ":" + std::to_string(port) + " (auth " + config.auth.str() +
        ", firestore " + config.firestore.str() + ")");
    const bool ok = server.listen_after_bind();
    if (stopper.joinable()) {
        // listen_after_bind returns only after stop(), unless it failed: then wake the stopper.
        if (!ok)
            pthread_kill(stopper.native_handle(), SIGTERM);
        stopper.join();
    }
    // Exit codes are 0 after a stop, 1 when binding, writing the port file or listening failed,
    // and 2 for usage errors.
    return ok ? 0 : 1;
}
