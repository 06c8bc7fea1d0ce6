/*
 * Reads the command-line options into Options plus initial faults and users, starts the server and
 * prints its base URL, then waits for SIGINT or SIGTERM and stops it. Faults and users are applied
 * before start, so the first request already sees them. A bad option ends with exit code 2 and a
 * server that cannot start with 1.
 */
#include "SubstituteService.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

namespace {

// Written only by the signal handler and polled by main; sig_atomic_t is the type a handler may
// set.
volatile std::sig_atomic_t ending = 0;

void endService(int) {
    ending = 1;
}

// Returns 2 so callers can return its result from main directly.
int usage(const std::string& problem) {
    std::cerr << "substitute-service: " << problem << "\n"
              << "usage: substitute-service [--port N] [--public-ip ADDRESS] "
                 "[--fault COMMAND:KIND]... [--user NAME:PASSWORD]... [--web-address URL] "
                 "[--cert FILE --key FILE]\n";
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    SubstituteService::Options options;
    int port = 0;
    std::vector<std::pair<std::string, SubstituteService::Fault>> faults;
    std::vector<std::pair<std::string, std::string>> users;

    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Every option takes exactly one value, so the loop consumes pairs and reports an option
        // left without one.
        if (i + 1 >= argc)
            return usage(option + " needs a value");
        const std::string value = argv[++i];
        const auto colon = value.find(':');
        if (option == "--port") {
            // atoi gives 0 for text that is not a number, which start takes as a port the system
            // chooses.
            port = std::atoi(value.c_str());
        } else if (option == "--public-ip") {
            options.publicIP = value;
        } else if (option == "--web-address") {
            options.webAddress = value;
        } else if (option == "--cert") {
            options.certFile = value;
        } else if (option == "--key") {
            options.keyFile = value;
        } else if (option == "--fault" && colon != std::string::npos &&
                   SubstituteService::faultNamed(value.substr(colon + 1))) {
            faults.emplace_back(value.substr(0, colon),
                                *SubstituteService::faultNamed(value.substr(colon + 1)));
        } else if (option == "--user" && colon != std::string::npos) {
            users.emplace_back(value.substr(0, colon), value.substr(colon + 1));
        } else {
            // Reached for an unknown option or a --fault or --user value without a usable colon
            // form.
            return usage("cannot use " + option + " " + value);
        }
    }

    SubstituteService service(options);
    for (const auto& [command, fault] : faults)
        service.setFault(command, fault);
    for (const auto& [name, password] : users)
        service.addUser(name, password);

    std::signal(SIGINT, endService);
    std::signal(SIGTERM, endService);
    try {
        service.start(port);
    } catch (const std::exception& e) {
        std::cerr << "substitute-service: " << e.what() << "\n";
        return 1;
    }
    std::cout << "Substitute update service on " << service.baseUrl()
              << " (log-in page /login, control /_control); Ctrl+C ends it" << std::endl;
    // Polls every 100 ms so stop runs in normal context, never inside the signal handler.
    while (!ending)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    service.stop();
    return 0;
}
