#include <QApplication>
#include <gtest/gtest.h>
#include <sodium.h>

// Window tests run offscreen: real widgets, no display needed.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (sodium_init() < 0)
        return 1;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
