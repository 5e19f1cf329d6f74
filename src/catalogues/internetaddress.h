// Which addresses of the internet-addresses table the program hands to the
// desktop, and as what link. An address comes from the table, from the form
// or from an exchange file somebody else wrote, so it is outside input: only
// web pages (http, https, ftp) and plain mail addresses are ever opened, and
// a mail address opens as one recipient, never with headers, a subject, a
// body or attachments. Nothing here builds a command line; the link goes to
// the desktop's handler as a URL (kit::openUrl).
//
// Widget-free and pure: every function depends only on its argument.
// Any thread.
#pragma once

#include <QString>
#include <QUrl>

namespace internet {

// What the rule made of an address.
enum class AddressVerdict {
    Web, // an http, https or ftp page: `url` opens it
    Mail, // one plain mail address: `url` is its mailto link
    Empty, // nothing but blanks
    OtherScheme, // a scheme other than http, https, ftp and mailto (file:, javascript: ...)
    NotWeb, // no scheme and not a "www." name: a local path, a bare word ...
    BadWeb, // http, https or ftp, but no host, blanks or control characters inside
    BadMail, // not one plain name@domain, or it carries headers ("?", "&", several recipients)
};

struct AddressLink {
    AddressVerdict verdict = AddressVerdict::Empty;
    QUrl url; // valid only for Web and Mail

    bool ok() const { return verdict == AddressVerdict::Web || verdict == AddressVerdict::Mail; }
};

// The link for the address field (`INDIRECC`), the one "Visitar sitio web"
// opens: "http://", "https://" or "ftp://" with a host (the scheme in any
// case); a scheme-less name beginning "www." becomes "http://www..."; a
// "mailto:" address goes through mailAddressLink. Leading and trailing
// blanks are ignored. Anything else is refused with its verdict.
AddressLink webAddressLink(const QString& address);

// The link for the e-mail field (`INEMAIL`), the one "Enviar e-mail" opens:
// exactly one address local@domain (an optional leading "mailto:" is
// allowed), whose local part holds letters, digits and . _ + - ' ~ and whose
// domain is dot-separated labels of letters, digits and hyphens. No "?",
// "&", "%", ",", ";", blanks or control characters: a mail link can never
// carry extra fields. Gives "mailto:" + the address.
AddressLink mailAddressLink(const QString& address);

// The message telling the user why `verdict` is not opened (empty for Web
// and Mail).
QString refusalText(AddressVerdict verdict);

} // namespace internet
