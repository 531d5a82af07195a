/*
 * Builds the http addresses of web pages from a host name read from the settings at each call,
 * with a built-in default.
 */
#include "app/web_host.h"

#include <QSettings>

namespace {
const char* const kWebHostKey = "WEB_HOST";
const char* const kDefaultWebHost = "www.morvanelabs.com";
}  // namespace

QString kvWebHost() { return QSettings().value(kWebHostKey, kDefaultWebHost).toString(); }

QUrl kvWebPage(const QString& path, const QString& encodedQuery) {
    QUrl url;
    url.setScheme("http");
    url.setHost(kvWebHost());
    url.setPath(path);
    // The query must arrive percent-encoded; StrictMode does not repair it.
    if (!encodedQuery.isEmpty()) url.setQuery(encodedQuery, QUrl::StrictMode);
    return url;
}
