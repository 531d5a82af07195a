// Pages on the maker's web host. The host is a setting ("WEB_HOST"), so a
// reseller or a test can point the editor elsewhere.
#pragma once
#include <QString>
#include <QUrl>

QString kvWebHost();
// http://<host><path>[?query]; query is taken as already percent-encoded.
QUrl kvWebPage(const QString& path, const QString& encodedQuery = {});
