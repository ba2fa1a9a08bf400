#pragma once
// The database server: where a site with several computers keeps its one shared database.
// A location is either a file path (the embedded engine) or a server address
//   postgresql://user[:password]@host[:port]/database
// The password, when the address carries none, comes from libpq's password file (~/.pgpass or
// the file PGPASSFILE names).
#include <QString>

class QSettings;
class QSqlDatabase;

namespace Server {
inline const QString Scheme = QStringLiteral("postgresql");

bool isServerLocation(const QString& location);

struct Address {
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString password;
};
Address parse(const QString& location);
QString location(const Address& a);
// Sets a QPSQL connection up for the location (the password only when the location has one,
// otherwise libpq reads the password file).
void configure(QSqlDatabase& d, const QString& location);
// The location without its password, fit to be shown.
QString shown(const QString& location);

// The [server] section of the settings file, or an empty string when it has none (the
// embedded file is used then).
QString locationFromSettings(QSettings& settings);

// Creation script and upgrade statements of the embedded engine, rewritten for the server.
QString translate(const QString& embeddedDdl);

// "?" placeholders outside quoted text rewritten as $1, $2, ...
QString numbered(const QString& sql);
} // namespace Server
