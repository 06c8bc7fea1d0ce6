#include <QCoreApplication>
#include <gtest/gtest.h>
#include <sodium.h>

// Model tests run under a QCoreApplication so timers, signals and queued calls work.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (sodium_init() < 0)
        return 1;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
