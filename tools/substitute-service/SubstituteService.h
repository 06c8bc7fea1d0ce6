#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

// A stand-in for the maker's update service: a real HTTP server on 127.0.0.1 that answers the
// seven commands of /qelt-update.php, keeps their state, misbehaves when told to, records every
// command request and serves the service users' log-in page. Thread-safe.
class SubstituteService {
public:
    enum class Fault {
        None,
        NoCode,   // HTTP 200, but no success code in the reply
        BadIP,    // the success code with an empty public IP field
        OtherIP,  // the success code with an address other than the public IP
        Http500,  // HTTP 500
        Redirect, // HTTP 302 to elsewhere
        Silent,   // no answer until the fault is cleared or the service stops
    };

    struct Options {
        std::string publicIP = "203.0.113.10";
        // Where the log-in page sends a user; empty: "http://" + the DNS record.
        std::string webAddress;
        // Both given: https with this certificate and private key (PEM files).
        std::string certFile;
        std::string keyFile;
    };

    struct Request {
        std::string command;
        std::string target; // path and query as received
        std::map<std::string, std::string> params;
    };

    using User = std::pair<std::string, std::string>;

    SubstituteService();
    explicit SubstituteService(Options options);
    ~SubstituteService();
    SubstituteService(const SubstituteService&) = delete;
    SubstituteService& operator=(const SubstituteService&) = delete;

    // Listens on 127.0.0.1 (0: a port the system chooses) and returns the port. Raises
    // std::runtime_error when it cannot.
    int start(int port = 0);
    void stop();
    // "http://127.0.0.1:<port>" (https with a certificate), no trailing slash.
    std::string baseUrl() const;

    void setPublicIP(const std::string& ip);
    std::string publicIP() const;
    // command: one of the seven, or "*" for all of them.
    void setFault(const std::string& command, Fault fault);
    void clearFaults();
    void setWebAddress(const std::string& address);
    void addUser(const std::string& name, const std::string& password);

    // The address the last successful updateip pointed the host's record at; empty before.
    std::string dnsRecord() const;
    // Every access key that getip handed over, oldest first.
    std::vector<std::string> accessKeys() const;
    std::vector<User> users() const;
    std::vector<Request> requests() const;
    std::vector<Request> requests(const std::string& command) const;

    // "nocode", "badip", "otherip", "http500", "redirect", "silent", "none".
    static std::optional<Fault> faultNamed(const std::string& name);

private:
    void answerCommand(const httplib::Request& req, httplib::Response& res);
    void answerLogin(const httplib::Request& req, httplib::Response& res);
    void answerControl(const httplib::Request& req, httplib::Response& res);
    void answerRequests(httplib::Response& res);
    std::string commandReply(const std::string& command, const httplib::Request& req, Fault fault);
    Fault faultFor(const std::string& command) const;
    std::string stateText() const;

    Options options_;
    std::unique_ptr<httplib::Server> server_;
    std::thread listener_;
    int port_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool stopping_ = false;
    std::string publicIP_;
    std::string dnsRecord_;
    std::vector<std::string> accessKeys_;
    std::vector<User> users_;
    std::map<std::string, Fault> faults_;
    std::vector<Request> requests_;
};
