// The one rule for the addresses the program hands to the desktop, and as
// what link. Every field that holds a web address (an internet address's
// `INDIRECC`, the web page of a person, a publisher or an address-book
// entry) is opened through webLink, every e-mail field through mailLink:
// GOWEB and GOMAIL (shell/common.h) open them, and the exchange-file import
// checks with them what it takes in. An address comes from the tables, a
// form or a file somebody else wrote, so it is outside input: only web
// pages (http, https, ftp) and plain mail addresses are ever opened, never
// a local file or another scheme, and a mail address opens as one
// recipient, never with headers, a subject, a body or attachments. Nothing
// here builds a command line; the link goes to the desktop's handler as a
// URL (kit::openUrl).
//
// Widget-free and pure: every function depends only on its argument.
// Any thread.
#pragma once

#include <QString>
#include <QUrl>

namespace links {

// What the rule made of an address.
enum class Verdict {
    Web, // an http, https or ftp page: `url` opens it
    Mail, // one plain mail address: `url` is its mailto link
    Empty, // nothing but blanks
    OtherScheme, // a scheme other than http, https, ftp and mailto (file:, javascript: ...)
    NotWeb, // no scheme and no host name before the path: a local path, a bare word ...
    BadWeb, // http, https or ftp, but no host, blanks or control characters inside
    BadMail, // not one plain name@domain, or it carries headers ("?", "&", several recipients)
};

struct Link {
    Verdict verdict = Verdict::Empty;
    QUrl url; // valid only for Web and Mail

    bool ok() const { return verdict == Verdict::Web || verdict == Verdict::Mail; }
};

// The link for a web-address field: "http://", "https://" or "ftp://" with
// a host (the scheme in any case); an address without a scheme that begins
// with a host name or a numeric address, with or without a port
// ("kestrova.es", "www.kestrova.es/libros", "localhost:8080",
// "192.168.1.1/admin"), is taken as "http://" + the address; a "mailto:"
// address goes through mailLink. Leading and trailing blanks are ignored.
// Anything else is refused with its verdict.
Link webLink(const QString& address);

// The link for an e-mail field: exactly one address local@domain (an
// optional leading "mailto:" is allowed), whose local part holds letters,
// digits and . _ + - ' ~ and whose domain is dot-separated labels of
// letters, digits and hyphens. No "?", "&", "%", ",", ";", blanks or
// control characters: a mail link can never carry extra fields. Gives
// "mailto:" + the address.
Link mailLink(const QString& address);

// The message telling the user why `verdict` is not opened (empty for Web
// and Mail).
QString refusalText(Verdict verdict);

} // namespace links
