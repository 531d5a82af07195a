/*
 * Builds http page addresses on the host setting, read afresh at each call; an empty query adds no
 * question mark.
 */
#include "support/web_host.h"

#include "support/kv_settings.h"

QString kvWebHost() { return KvSettings::read(KvSettings::kWebHost); }

QUrl kvWebPage(const QString& path, const QString& encodedQuery) {
    QUrl url;
    url.setScheme("http");
    url.setHost(kvWebHost());
    url.setPath(path);
    if (!encodedQuery.isEmpty()) url.setQuery(encodedQuery, QUrl::StrictMode);
    return url;
}
