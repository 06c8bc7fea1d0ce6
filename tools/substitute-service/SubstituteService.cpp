/*
 * Runs an HTTP or HTTPS server on the loopback interface whose handlers act as an update service:
 * /qelt-update.php answers seven commands, /login checks users and redirects, and /_control with
 * /_control/requests lets a test read and change the state. Handlers run on the server's worker
 * threads while test code calls the setters and getters from its own thread, so all shared state
 * sits behind mutex_. A Silent fault parks a command handler on released_ until setFault or stop
 * notifies it. That is why stop must set stopping_ before stopping the server.
 */
#include "SubstituteService.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <stdexcept>

namespace {

// The command names that setFault("*") expands to and that /_control accepts; commandReply answers
// any other name with code 400.
const std::vector<std::string> Commands = {"getip",   "updateip", "getusers", "testuser",
                                           "adduser", "edituser", "deluser"};

// Text form of each Fault used by /_control, the command line and stateText; faultName and
// faultNamed search it linearly in opposite directions.
const std::vector<std::pair<std::string, SubstituteService::Fault>> FaultNames = {
    {"none", SubstituteService::Fault::None},
    {"nocode", SubstituteService::Fault::NoCode},
    {"badip", SubstituteService::Fault::BadIP},
    {"otherip", SubstituteService::Fault::OtherIP},
    {"http500", SubstituteService::Fault::Http500},
    {"redirect", SubstituteService::Fault::Redirect},
    {"silent", SubstituteService::Fault::Silent},
};

// Reverse lookup for stateText; a value not in FaultNames gives an empty string.
std::string faultName(SubstituteService::Fault fault) {
    for (const auto& [name, value] : FaultNames)
        if (value == fault)
            return name;
    return {};
}

// Keeps the RFC 3986 unreserved characters and writes every other byte as %XX in uppercase hex,
// e.g. "a&b" becomes "a%26b". Bytes are read as unsigned so UTF-8 bytes index the table correctly,
// e.g. 0xC3 gives "%C3".
std::string percentEncoded(const std::string& value) {
    static const char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const unsigned char c : value) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        }
    }
    return encoded;
}

// Escapes the characters that matter in element text and in double-quoted attribute values, so
// loginPage can echo the submitted name back, e.g. a"b becomes a&quot;b.
std::string htmlEscaped(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// An address that is surely not the given one.
std::string otherAddress(const std::string& ip) {
    // Chooses between two fixed addresses so the result differs from ip in every case, including
    // when ip already is the first of them.
    return ip == "198.51.100.1" ? "198.51.100.2" : "198.51.100.1";
}

// The form posts name and pass back to /login and keeps the typed name after a failed attempt;
// both inserted values are escaped.
std::string loginPage(const std::string& message, const std::string& name) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Log in</title></head>"
           "<body>\n<h1>Log in to your installation</h1>\n<p>" +
           htmlEscaped(message) +
           "</p>\n<form method=\"post\" action=\"/login\">\n"
           "<p><label>Name <input name=\"name\" value=\"" +
           htmlEscaped(name) +
           "\"></label></p>\n"
           "<p><label>Password <input type=\"password\" name=\"pass\"></label></p>\n"
           "<p><button type=\"submit\">Log in</button></p>\n</form>\n</body></html>\n";
}

// "a:b" split at its first colon; nothing when there is none.
std::optional<std::pair<std::string, std::string>> splitPair(const std::string& text) {
    const auto colon = text.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    // Only the first colon splits, so "ann:a:b" gives the name "ann" and the password "a:b";
    // either part may be empty.
    return std::make_pair(text.substr(0, colon), text.substr(colon + 1));
}

} // namespace

SubstituteService::SubstituteService() : SubstituteService(Options()) {}

// publicIP_ copies options_.publicIP after it has been moved in, which relies on options_ being
// declared first. Later setPublicIP calls change only publicIP_.
SubstituteService::SubstituteService(Options options)
    : options_(std::move(options)), publicIP_(options_.publicIP) {}

// stop returns at once when the service never started or already stopped, so destruction works in
// both cases.
SubstituteService::~SubstituteService() {
    stop();
}

int SubstituteService::start(int port) {
    // Starting again is possible after stop, because stop resets server_.
    if (server_)
        throw std::runtime_error("The substitute service is already running");
    // HTTPS only when both files are named; with just one of them the server is plain HTTP, the
    // same test baseUrl makes.
    if (!options_.certFile.empty() && !options_.keyFile.empty())
        server_ = std::make_unique<httplib::SSLServer>(options_.certFile.c_str(),
                                                       options_.keyFile.c_str());
    else
        server_ = std::make_unique<httplib::Server>();
    if (!server_->is_valid()) {
        // Resetting server_ lets a later start try again instead of hitting the already-running
        // check.
        server_.reset();
        throw std::runtime_error("The certificate " + options_.certFile + " or the key " +
                                 options_.keyFile + " cannot be used");
    }
    {
        std::lock_guard lock(mutex_);
        // Clears the flag a previous stop left set; otherwise every command handler would answer
        // 503 at once.
        stopping_ = false;
    }
    // One request per connection: a browser's idle connection would hold stop() otherwise.
    server_->set_keep_alive_max_count(1);
    server_->Get("/qelt-update.php", [this](const httplib::Request& req, httplib::Response& res) {
        answerCommand(req, res);
    });
    // One handler serves GET (show the form) and POST (check the credentials); answerLogin tells
    // them apart by req.method.
    const auto login = [this](const httplib::Request& req, httplib::Response& res) {
        answerLogin(req, res);
    };
    server_->Get("/login", login);
    server_->Post("/login", login);
    server_->Get("/_control", [this](const httplib::Request& req, httplib::Response& res) {
        answerControl(req, res);
    });
    server_->Get("/_control/requests",
                 [this](const httplib::Request&, httplib::Response& res) { answerRequests(res); });

    // Port 0 lets httplib pick a free port and keeps the one it returns; a given port is kept on
    // success. Both failure paths leave port_ negative.
    port_ = port == 0 ? server_->bind_to_any_port("127.0.0.1")
                      : (server_->bind_to_port("127.0.0.1", port) ? port : -1);
    if (port_ < 0) {
        server_.reset();
        throw std::runtime_error("Cannot listen on 127.0.0.1 port " + std::to_string(port));
    }
    // listen_after_bind blocks this thread until server_->stop(); requests are handled on
    // httplib's worker threads.
    listener_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() does nothing until the listener runs.
    while (!server_->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port_;
}

void SubstituteService::stop() {
    if (!server_)
        return;
    {
        std::lock_guard lock(mutex_);
        // Set under the lock before notifying, so a handler parked in answerCommand sees it when
        // it wakes and answers 503; otherwise a Silent handler would never return and the join
        // below would wait for it.
        stopping_ = true;
    }
    released_.notify_all();
    server_->stop();
    // server_ is reset only after the join, because the listener thread still uses it until then.
    listener_.join();
    server_.reset();
}

std::string SubstituteService::baseUrl() const {
    const bool tls = !options_.certFile.empty() && !options_.keyFile.empty();
    return std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

void SubstituteService::setPublicIP(const std::string& ip) {
    std::lock_guard lock(mutex_);
    publicIP_ = ip;
}

std::string SubstituteService::publicIP() const {
    std::lock_guard lock(mutex_);
    return publicIP_;
}

// Faults are stored per command name; "*" writes all seven entries, and any other name is stored
// as given. The notify after unlocking wakes parked Silent handlers so they re-check their fault.
void SubstituteService::setFault(const std::string& command, Fault fault) {
    {
        std::lock_guard lock(mutex_);
        if (command == "*") {
            for (const std::string& c : Commands)
                faults_[c] = fault;
        } else {
            faults_[command] = fault;
        }
    }
    released_.notify_all();
}

void SubstituteService::clearFaults() {
    setFault("*", Fault::None);
}

void SubstituteService::setWebAddress(const std::string& address) {
    std::lock_guard lock(mutex_);
    options_.webAddress = address;
}

void SubstituteService::addUser(const std::string& name, const std::string& password) {
    std::lock_guard lock(mutex_);
    users_.emplace_back(name, password);
}

std::string SubstituteService::dnsRecord() const {
    std::lock_guard lock(mutex_);
    return dnsRecord_;
}

std::vector<std::string> SubstituteService::accessKeys() const {
    std::lock_guard lock(mutex_);
    return accessKeys_;
}

std::vector<SubstituteService::User> SubstituteService::users() const {
    std::lock_guard lock(mutex_);
    return users_;
}

// Returns a copy taken under the lock, so callers may read it while handlers keep recording.
std::vector<SubstituteService::Request> SubstituteService::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<SubstituteService::Request>
SubstituteService::requests(const std::string& command) const {
    // Filters that copy, so mutex_ is not held while scanning.
    std::vector<Request> matching;
    for (const Request& request : requests())
        if (request.command == command)
            matching.push_back(request);
    return matching;
}

std::optional<SubstituteService::Fault> SubstituteService::faultNamed(const std::string& name) {
    for (const auto& [text, fault] : FaultNames)
        if (text == name)
            return fault;
    return std::nullopt;
}

// The caller must hold mutex_. A command with no entry counts as None.
SubstituteService::Fault SubstituteService::faultFor(const std::string& command) const {
    const auto found = faults_.find(command);
    return found == faults_.end() ? Fault::None : found->second;
}

void SubstituteService::answerCommand(const httplib::Request& req, httplib::Response& res) {
    // A missing command parameter gives an empty string, which commandReply answers as unknown.
    Request record{req.get_param_value("command"), req.target, {}};
    // req.params may hold a name more than once; emplace keeps the first value.
    for (const auto& [name, value] : req.params)
        record.params.emplace(name, value);
    const std::string command = record.command;

    Fault fault = Fault::None;
    std::string ip;
    {
        std::unique_lock lock(mutex_);
        // Recorded before any fault applies, so requests that get 500, a redirect or are held
        // Silent still appear in requests().
        requests_.push_back(std::move(record));
        // Waits while this command's fault is Silent; the predicate is rechecked on each notify,
        // so only setFault or stop releases it. The fault is read again after the wait because it
        // may now be any kind.
        released_.wait(lock, [&] { return stopping_ || faultFor(command) != Fault::Silent; });
        if (stopping_) {
            res.status = 503;
            return;
        }
        fault = faultFor(command);
        ip = publicIP_;
    }
    switch (fault) {
    case Fault::Http500:
        res.status = 500;
        res.set_content("Internal Server Error", "text/plain");
        return;
    case Fault::Redirect:
        // The body would pass for a getip success if the client read it.
        res.set_redirect(baseUrl() + "/moved", 302);
        res.set_content("302 :: Moved <PublicIP>" + ip + "</PublicIP>", "text/html");
        return;
    default:
        // Called after the scoped lock is released, since commandReply takes mutex_ itself.
        res.set_content(commandReply(command, req, fault), "text/html");
    }
}

std::string SubstituteService::commandReply(const std::string& command, const httplib::Request& req,
                                            Fault fault) {
    std::lock_guard lock(mutex_);
    if (fault == Fault::NoCode)
        return "400 :: Request refused\r\n";
    // BadIP sends an empty field and OtherIP the address otherAddress picks for the current IP;
    // None, Silent and the rest send publicIP_.
    const std::string ip = fault == Fault::BadIP     ? std::string()
                           : fault == Fault::OtherIP ? otherAddress(publicIP_)
                                                     : publicIP_;
    const std::string field = "<PublicIP>" + ip + "</PublicIP>";
    const std::string name = req.get_param_value("name");
    // An iterator into users_ that edituser and deluser write through; only the first user with
    // the name is found.
    const auto user =
        std::find_if(users_.begin(), users_.end(), [&](const User& u) { return u.first == name; });
    const bool known = user != users_.end();

    if (command == "getip") {
        // Each getip appends its accesskey, even an empty one; answerLogin uses only the latest.
        accessKeys_.push_back(req.get_param_value("accesskey"));
        return "201 :: Public IP " + field + "\r\n";
    }
    if (command == "updateip") {
        // The record changes only when the reply carries an address, so BadIP leaves the previous
        // record, while OtherIP stores the other address.
        if (!ip.empty())
            dnsRecord_ = ip;
        return "202 :: Record updated " + field + "\r\n";
    }
    if (command == "getusers") {
        std::string reply = "203 :: Users ";
        // Everything goes on one line in insertion order, e.g. one user ann:pw gives "203 :: Users
        // <Name>ann</Name><Pass>pw</Pass>".
        for (const auto& [userName, password] : users_)
            reply += "<Name>" + userName + "</Name><Pass>" + password + "</Pass>";
        return reply + "\r\n";
    }
    if (command == "testuser")
        return known ? "407 :: Name in use\r\n" : "207 : Name free\r\n";
    if (command == "adduser") {
        if (known)
            return "405 :: Name in use\r\n";
        // The name comes straight from the query, so an empty name is stored like any other.
        users_.emplace_back(name, req.get_param_value("pass"));
        return "205 :: User added\r\n";
    }
    if (command == "edituser") {
        if (!known)
            return "406 :: Unknown user\r\n";
        user->second = req.get_param_value("pass");
        return "206 :: User edited\r\n";
    }
    if (command == "deluser") {
        if (!known)
            return "404 :: Unknown user\r\n";
        users_.erase(user);
        return "204 :: User deleted\r\n";
    }
    return "400 :: Unknown command\r\n";
}

void SubstituteService::answerLogin(const httplib::Request& req, httplib::Response& res) {
    std::string message = "Log in with the name and password of a web user of the installation.";
    const std::string name = req.get_param_value("name");
    // GET and failed POSTs both fall through to the form; only a POST with matching credentials
    // and a reported installation redirects.
    if (req.method == "POST") {
        std::lock_guard lock(mutex_);
        const std::string password = req.get_param_value("pass");
        const bool valid = std::any_of(users_.begin(), users_.end(), [&](const User& u) {
            return u.first == name && u.second == password;
        });
        const std::string web = !options_.webAddress.empty()
                                    ? options_.webAddress
                                    : (dnsRecord_.empty() ? std::string() : "http://" + dnsRecord_);
        if (!valid) {
            message = "Wrong name or password.";
        } else if (accessKeys_.empty() || web.empty()) {
            message = "Your installation has not reported to the service yet.";
        } else {
            // 303 makes the browser follow with GET, carrying the latest access key and the name,
            // both percent-encoded.
            res.set_redirect(web + "/index.html?accesskey=" + percentEncoded(accessKeys_.back()) +
                                 "&user=" + percentEncoded(name),
                             303);
            return;
        }
    }
    res.set_content(loginPage(message, name), "text/html; charset=utf-8");
}

void SubstituteService::answerControl(const httplib::Request& req, httplib::Response& res) {
    std::vector<std::pair<std::string, Fault>> faults;
    // Every fault and user parameter is checked before anything changes, so one bad value gives
    // 400 and leaves the state untouched.
    for (size_t i = 0; i < req.get_param_value_count("fault"); ++i) {
        const auto pair = splitPair(req.get_param_value("fault", i));
        const auto fault = pair ? faultNamed(pair->second) : std::nullopt;
        // "getip:silent" and "*:none" pass; "getip:slow" fails on the kind and "foo:none" on the
        // command.
        const bool command =
            pair && (pair->first == "*" ||
                     std::find(Commands.begin(), Commands.end(), pair->first) != Commands.end());
        if (!fault || !command) {
            res.status = 400;
            res.set_content("fault takes <command>:<kind>, the command one of the seven or *, "
                            "the kind one of none, nocode, badip, otherip, http500, redirect, "
                            "silent\n",
                            "text/plain");
            return;
        }
        faults.emplace_back(pair->first, *fault);
    }
    std::vector<User> users;
    for (size_t i = 0; i < req.get_param_value_count("user"); ++i) {
        const auto pair = splitPair(req.get_param_value("user", i));
        if (!pair) {
            res.status = 400;
            res.set_content("user takes <name>:<password>\n", "text/plain");
            return;
        }
        users.push_back(*pair);
    }

    // reset clears only the request log; users, faults, keys and the record stay.
    if (req.has_param("reset")) {
        std::lock_guard lock(mutex_);
        requests_.clear();
    }
    if (req.has_param("publicip"))
        setPublicIP(req.get_param_value("publicip"));
    if (req.has_param("webaddress"))
        setWebAddress(req.get_param_value("webaddress"));
    // Faults come after the other settings, so a Silent handler released here already sees the new
    // public IP.
    for (const auto& [command, fault] : faults)
        setFault(command, fault);
    for (const auto& [name, password] : users)
        addUser(name, password);
    res.set_content(stateText(), "text/plain");
}

void SubstituteService::answerRequests(httplib::Response& res) {
    std::string text;
    // One "command target" line per recorded request, oldest first.
    for (const Request& request : requests())
        text += request.command + ' ' + request.target + '\n';
    res.set_content(text, "text/plain");
}

// Passwords are left out and only faults other than None are listed; fault lines come in
// command-name order because faults_ is a std::map.
std::string SubstituteService::stateText() const {
    std::lock_guard lock(mutex_);
    std::ostringstream text;
    text << "publicip=" << publicIP_ << '\n'
         << "dnsrecord=" << dnsRecord_ << '\n'
         << "accesskey=" << (accessKeys_.empty() ? std::string() : accessKeys_.back()) << '\n'
         << "webaddress=" << options_.webAddress << '\n';
    for (const auto& [name, password] : users_)
        text << "user=" << name << '\n';
    for (const auto& [command, fault] : faults_)
        if (fault != Fault::None)
            text << "fault=" << command << ':' << faultName(fault) << '\n';
    text << "requests=" << requests_.size() << '\n';
    return text.str();
}
