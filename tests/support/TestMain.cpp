#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

// Every test program runs with a Qt application on the offscreen platform, so
// widgets and the clipboard work without a display.
// A window that closes backs up into the user's home folder, and a desktop
// launcher goes to its desktop: each test program, and every program it
// starts, gets a home folder of its own instead of the user's.
int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QTemporaryDir home;
    if (home.isValid())
        ::setenv("HOME", QFile::encodeName(home.path()).constData(), 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
