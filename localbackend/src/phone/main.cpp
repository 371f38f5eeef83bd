// tidewink-phone: plays the phone app against the local backend: issues pairing codes and writes,
// changes and deletes hook events, with owner rights through the document store emulator's REST
// interface.

#include "tw/localbackend/errors.h"
#include "tw/localbackend/phone_app.h"

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace tw::localbackend;

// Printed to stdout for help and to stderr with every usage error.
constexpr const char* kUsage = R"(usage: tidewink-phone [--env FILE] COMMAND ...
The document store is $FIRESTORE_EMULATOR_HOST, or the one named in the env file.

  issue-code USER [--ttl SECONDS]     prints a new 6-digit pairing code for the phone user
  write-event USER [--id ID] [FIELD OPTIONS]
                                      writes an event (timestamp: now unless given), prints its id
  change-event ID [FIELD OPTIONS] [--user USER] [--remove NAME]...
                                      sets or removes fields of an existing event
  delete-event ID                     deletes an event
  clear                               deletes every document (events, codes, pairings)

FIELD OPTIONS
  --type TEXT  --title TEXT  --body TEXT
  --timestamp now|null|none|RFC3339   the request time, a null, no field, or that time
  --field NAME=JSON                   any field, from plain JSON (a map for "payload", 42, "x"...)
  --typed NAME=VALUE                  any field in the store's typed form, e.g. '{"bytesValue":"AA=="}'
)";

// Exits with code 2, which sets usage errors apart from the 1 that main returns when something
// throws.
[[noreturn]] void usageError(const std::string& message) {
    std::cerr << "tidewink-phone: " << message << "\n" << kUsage;
    std::exit(2);
}

// A cursor over the command line without the program name; each take consumes one word.
struct Args {
    std::vector<std::string> items;
    std::size_t next = 0;

    bool done() const { return next >= items.size(); }
    // Returns a reference into items, which stays valid while the vector is unchanged. Running out
    // of words is a usage error that names what was expected.
    const std::string& take(const std::string& what) {
        if (done())
            usageError("missing " + what);
        return items[next++];
    }
};

std::pair<std::string, std::string> nameAndValue(const std::string& text, const char* option) {
    // Splits at the first '=', so the value may itself contain '='. An empty name is refused; an
    // empty value is not, and is left to the JSON parser to judge.
    const auto eq = text.find('=');
    if (eq == std::string::npos || eq == 0)
        usageError(std::string(option) + " wants NAME=VALUE");
    return {text.substr(0, eq), text.substr(eq + 1)};
}

nlohmann::json parseJson(const std::string& text, const std::string& what) {
    // Parses without throwing and turns invalid JSON into a usage error that shows the text.
    const auto value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded())
        usageError(what + " is not valid JSON: " + text);
    return value;
}

// Reads one field option into `fields`; false when `option` is not one.
bool fieldOption(const std::string& option, Args& args, Fields& fields) {
    if (option == "--type" || option == "--title" || option == "--body") {
        // Dropping the leading "--" gives the field name, so --title sets the text field "title".
        fields.setText(option.substr(2), args.take(option));
    } else if (option == "--timestamp") {
        const std::string& when = args.take("--timestamp");
        // "now" sets the store's request time, "null" a null value and "none" removes the field;
        // anything else must parse as an RFC 3339 time.
        if (when == "now")
            fields.setRequestTime("timestamp");
        else if (when == "null")
            fields.setNull("timestamp");
        else if (when == "none")
            fields.remove("timestamp");
        else {
            try {
                fields.setTimestamp("timestamp", firestore::parseTimestamp(when));
            } catch (const std::invalid_argument& e) {
                usageError("--timestamp " + when + ": " + e.what());
            }
        }
    } else if (option == "--field") {
        const auto [name, text] = nameAndValue(args.take("--field"), "--field");
        try {
            // Plain JSON is turned into the store's typed form, and values that
            // firestore::fromJson rejects become usage errors.
            fields.set(name, firestore::fromJson(parseJson(text, "--field " + name)));
        } catch (const std::invalid_argument& e) {
            usageError(e.what());
        }
    } else if (option == "--typed") {
        const auto [name, text] = nameAndValue(args.take("--typed"), "--typed");
        const auto value = parseJson(text, "--typed " + name);
        // Only the shape is checked, one key with its value; the key and the value pass to the
        // store as given.
        if (!value.is_object() || value.size() != 1)
            usageError("--typed " + name + " wants one typed value such as {\"integerValue\":\"1\"}");
        fields.set(name, value);
    } else {
        return false;
    }
    return true;
}

int run(Args& args) {
    std::optional<std::string> envFile;
    // --env is recognised only as the very first word, before the command.
    if (!args.done() && args.items[args.next] == "--env") {
        ++args.next;
        envFile = args.take("the env file");
    }
    const std::string command = args.take("a command");
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kUsage;
        return 0;
    }

    // A failure to read the env file or parse the host here is not a usage error; it reaches main
    // as an exception and exits with 1.
    HostPort firestore;
    if (envFile) {
        firestore = Endpoints::fromEnvFile(*envFile).firestore;
    } else {
        const char* host = std::getenv(kFirestoreHostVariable);
        // An empty variable counts as unset.
        if (host == nullptr || *host == '\0')
            usageError(std::string("set ") + kFirestoreHostVariable + " or pass --env FILE");
        firestore = HostPort::parse(host);
    }
    PhoneApp phone(firestore);

    if (command == "issue-code") {
        const std::string user = args.take("the phone user's id");
        std::chrono::seconds ttl = kCodeLifetime;
        // --ttl may be repeated, and the last one wins. A value that std::stoll cannot read, or
        // one out of its range, is a usage error.
        while (!args.done()) {
            const std::string option = args.take("an option");
            if (option != "--ttl")
                usageError("unknown option " + option);
            const std::string& text = args.take("--ttl");
            try {
                ttl = std::chrono::seconds(std::stoll(text));
            } catch (const std::exception&) {
                usageError("--ttl wants seconds");
            }
        }
        std::cout << phone.issuePairingCode(user, ttl) << "\n";
    } else if (command == "write-event") {
        const std::string user = args.take("the phone user's id");
        std::optional<std::string> id;
        Fields fields;
        // Set first, so a later --timestamp option replaces the default.
        fields.setRequestTime("timestamp");
        while (!args.done()) {
            const std::string option = args.take("an option");
            if (option == "--id")
                id = args.take("--id");
            else if (!fieldOption(option, args, fields))
                usageError("unknown option " + option);
        }
        // "--timestamp none" asks for no field: on a new document that is simply not writing it.
        std::cout << phone.writeEvent(user, fields, id) << "\n";
    } else if (command == "change-event") {
        const std::string id = args.take("the event's id");
        Fields fields;
        while (!args.done()) {
            const std::string option = args.take("an option");
            // --user rewrites userId, and --remove may be given more than once.
            if (option == "--user")
                fields.setText("userId", args.take("--user"));
            else if (option == "--remove")
                fields.remove(args.take("--remove"));
            else if (!fieldOption(option, args, fields))
                usageError("unknown option " + option);
        }
        // With no option given, fields stay empty and the command is refused before any request
        // reaches the store.
        if (fields.empty())
            usageError("change-event wants at least one field to set or remove");
        phone.changeEvent(id, fields);
    } else if (command == "delete-event") {
        const std::string id = args.take("the event's id");
        // Extra words after the id are refused rather than ignored.
        if (!args.done())
            usageError("delete-event takes only the id");
        phone.deleteEvent(id);
    } else if (command == "clear") {
        if (!args.done())
            usageError("clear takes no arguments");
        phone.clearAll();
    } else {
        usageError("unknown command " + command);
    }
    return 0;
}

} // namespace

// Exit codes are 0 on success, 1 for any exception and 2 from usageError.
int main(int argc, char** argv) {
    Args args{std::vector<std::string>(argv + 1, argv + argc)};
    // Catch clauses are tried in order, so a refusal by the store and an unreachable store each
    // get their own message before the general handler.
    try {
        return run(args);
    } catch (const BackendError& e) {
        std::cerr << "tidewink-phone: the document store refused: " << e.what() << "\n";
    } catch (const UnavailableError& e) {
        std::cerr << "tidewink-phone: the document store is not reachable: " << e.what() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "tidewink-phone: " << e.what() << "\n";
    }
    return 1;
}
