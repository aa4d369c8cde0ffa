// A stand-in of the maker's client service and file store on 127.0.0.1, for
// trying the web panes, the popular list and the update check by hand:
//
//   wxexpress-standin --folder scripts/standin [--port 8765]
//
// Every path is answered from the files below the folder (the path itself,
// or with ".html" or ".txt" appended), anything else with 404. The first
// line printed is the service's address; put it in Options.ini:
//
//   [WebService]
//   ClientRootUrl=http://127.0.0.1:8765/
#include "support/LocalHttpServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in of the maker's web service on 127.0.0.1"));
    parser.addHelpOption();
    const QCommandLineOption folder(QStringLiteral("folder"), QStringLiteral("Folder of the served files."),
                                    QStringLiteral("DIR"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port (default: any free one)."),
                                  QStringLiteral("PORT"), QStringLiteral("0"));
    parser.addOption(folder);
    parser.addOption(port);
    parser.process(app);
    if (!parser.isSet(folder) || !QDir(parser.value(folder)).exists()) {
        std::fprintf(stderr, "wxexpress-standin: --folder must name an existing folder\n");
        return 2;
    }
    bool ok = false;
    const uint number = parser.value(port).toUInt(&ok);
    if (!ok || number > 65535) {
        std::fprintf(stderr, "wxexpress-standin: bad --port\n");
        return 2;
    }
    TLocalHttpServer server(static_cast<quint16>(number));
    if (!server.IsListening()) {
        std::fprintf(stderr, "wxexpress-standin: cannot listen on 127.0.0.1:%u\n", number);
        return 1;
    }
    server.SetFolder(QDir(parser.value(folder)).absolutePath());
    std::printf("%s\n", qPrintable(server.Url(QStringLiteral("/")).toString()));
    std::fflush(stdout);
    return app.exec();
}
