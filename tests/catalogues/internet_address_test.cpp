// The rule deciding which internet addresses are opened, and as what link:
// one table of cases per field, each naming its input.
#include "catalogues/internetaddress.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using internet::AddressVerdict;

namespace {

// One row of a rule's table: the input as typed, the verdict the rule must give and, for Web and
// Mail only, the exact encoded link expected; rows with any other verdict leave link empty and
// checkCases never reads it.
struct Case {
    const char16_t* address;
    AddressVerdict verdict;
    const char* link; // the encoded link for Web and Mail
};

// The rule is passed as a function pointer, so this one loop checks both internet::webAddressLink
// and internet::mailAddressLink against their own tables.
void checkCases(const std::vector<Case>& cases, internet::AddressLink (*rule)(const QString&))
{
    for (const Case& c : cases) {
        const QString address = QString::fromUtf16(c.address);
        // Tags every failure inside this iteration with the input, so a failing row can be told
        // apart in a long table.
        SCOPED_TRACE(address.toStdString());
        const internet::AddressLink link = rule(address);
        // Verdicts are compared as int, so a mismatch prints as two plain numbers.
        EXPECT_EQ(static_cast<int>(link.verdict), static_cast<int>(c.verdict));
        if (c.verdict == AddressVerdict::Web || c.verdict == AddressVerdict::Mail) {
            EXPECT_TRUE(link.ok());
            EXPECT_EQ(link.url.toEncoded().toStdString(), std::string(c.link));
            if (c.verdict == AddressVerdict::Mail) {
                // An accepted mail link must carry neither query nor fragment, so no subject, cc
                // or other header can reach the mail program through it.
                EXPECT_FALSE(link.url.hasQuery() || link.url.hasFragment());
            }
        } else {
            // Every refusal must hold together: the link is not ok, its url is invalid (printed if
            // not), and the verdict has a message to show the user.
            EXPECT_FALSE(link.ok());
            EXPECT_FALSE(link.url.isValid()) << link.url.toString().toStdString();
            EXPECT_FALSE(internet::refusalText(link.verdict).isEmpty());
        }
    }
}

TEST(InternetAddress, WebFieldOpensOnlyWebPagesAndMail)
{
    checkCases(
        {
            { u"http://www.kestrova.es", AddressVerdict::Web, "http://www.kestrova.es" },
            { u"https://kestrova.es/libros?id=3#arriba", AddressVerdict::Web,
                "https://kestrova.es/libros?id=3#arriba" },
            { u"ftp://ftp.rediris.es/pub", AddressVerdict::Web, "ftp://ftp.rediris.es/pub" },
            { u"HTTP://WWW.Kestrova.ES/Ruta", AddressVerdict::Web, "http://www.kestrova.es/Ruta" },
            { u"  www.kestrova.es/a   ", AddressVerdict::Web, "http://www.kestrova.es/a" },
            { u"WWW.kestrova.es:8080/x", AddressVerdict::Web, "http://www.kestrova.es:8080/x" },
            { u"mailto:ana@correo.es", AddressVerdict::Mail, "mailto:ana@correo.es" },
            { u"", AddressVerdict::Empty, "" },
            { u"          ", AddressVerdict::Empty, "" },
            { u"file:///etc/passwd", AddressVerdict::OtherScheme, "" },
            { u"javascript:alert(1)", AddressVerdict::OtherScheme, "" },
            { u"smb://servidor/compartido", AddressVerdict::OtherScheme, "" },
            { u"C:\\Windows\\system32\\calc.exe", AddressVerdict::OtherScheme, "" },
            { u"/usr/bin/xterm", AddressVerdict::NotWeb, "" },
            { u"~/documentos/lista.html", AddressVerdict::NotWeb, "" },
            { u"..\\..\\secreto.txt", AddressVerdict::NotWeb, "" },
            { u"kestrova.es", AddressVerdict::NotWeb, "" },
            { u"-e /bin/sh", AddressVerdict::NotWeb, "" },
            { u"http:kestrova.es", AddressVerdict::BadWeb, "" },
            { u"http://", AddressVerdict::BadWeb, "" },
            { u"http:///etc/passwd", AddressVerdict::BadWeb, "" },
            { u"http://kestrova.es/a b", AddressVerdict::BadWeb, "" },
            { u"http://kestrova.es/\r\nx", AddressVerdict::BadWeb, "" },
            { u"www.kestrova.es\tx", AddressVerdict::BadWeb, "" },
            { u"http://kestrova.es\\..\\x", AddressVerdict::BadWeb, "" },
            { u"mailto:ana@correo.es?subject=hola", AddressVerdict::BadMail, "" },
        },
        internet::webAddressLink);
}

// A bare address gains "mailto:" and an upper-case scheme is folded to lower case. Anything that
// adds a header or a second recipient (query, "&", comma, semicolon, an encoded "?", a line
// break), a space, a fragment, brackets, an empty local or domain part, doubled "@" or dots, a
// leading hyphen in the domain, a path, or a web address, is BadMail.
TEST(InternetAddress, MailFieldOpensOneRecipientWithoutHeaders)
{
    checkCases(
        {
            { u"ana@correo.es", AddressVerdict::Mail, "mailto:ana@correo.es" },
            { u"  ana.lopez@correo.es  ", AddressVerdict::Mail, "mailto:ana.lopez@correo.es" },
            { u"MAILTO:ana@correo.es", AddressVerdict::Mail, "mailto:ana@correo.es" },
            { u"ana+libros@mi-correo.com.es", AddressVerdict::Mail, "mailto:ana+libros@mi-correo.com.es" },
            { u"o'neill@correo.ie", AddressVerdict::Mail, "mailto:o'neill@correo.ie" },
            { u"", AddressVerdict::Empty, "" },
            { u"   ", AddressVerdict::Empty, "" },
            { u"ana@correo.es?subject=hola", AddressVerdict::BadMail, "" },
            { u"ana@correo.es?attach=/etc/passwd", AddressVerdict::BadMail, "" },
            { u"ana@correo.es&cc=otro@correo.es", AddressVerdict::BadMail, "" },
            { u"ana@correo.es,otro@correo.es", AddressVerdict::BadMail, "" },
            { u"ana@correo.es;otro@correo.es", AddressVerdict::BadMail, "" },
            { u"ana%3Fsubject=x@correo.es", AddressVerdict::BadMail, "" },
            { u"ana@correo.es\r\nBcc: otro@correo.es", AddressVerdict::BadMail, "" },
            { u"ana lopez@correo.es", AddressVerdict::BadMail, "" },
            { u"ana@correo.es#x", AddressVerdict::BadMail, "" },
            { u"<ana@correo.es>", AddressVerdict::BadMail, "" },
            { u"ana", AddressVerdict::BadMail, "" },
            { u"@correo.es", AddressVerdict::BadMail, "" },
            { u"ana@", AddressVerdict::BadMail, "" },
            { u"ana@@correo.es", AddressVerdict::BadMail, "" },
            { u"ana..x@correo.es", AddressVerdict::BadMail, "" },
            { u"ana@correo..es", AddressVerdict::BadMail, "" },
            { u"ana@-correo.es", AddressVerdict::BadMail, "" },
            { u"ana@correo.es/../x", AddressVerdict::BadMail, "" },
            { u"http://www.kestrova.es", AddressVerdict::BadMail, "" },
        },
        internet::mailAddressLink);
}

// Accepted verdicts carry no message, and the web and mail refusals must read differently so the
// user knows which field was refused.
TEST(InternetAddress, OnlyRefusalsHaveAMessage)
{
    EXPECT_TRUE(internet::refusalText(AddressVerdict::Web).isEmpty());
    EXPECT_TRUE(internet::refusalText(AddressVerdict::Mail).isEmpty());
    EXPECT_NE(internet::refusalText(AddressVerdict::BadWeb), internet::refusalText(AddressVerdict::BadMail));
}

} // namespace
