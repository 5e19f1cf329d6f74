/*
 * Fills a data folder with sample records that a seed reproduces. writeSampleFolder builds a
 * Generator whose run removes the tables' old files and has rebuildAll create them empty. It then
 * writes the catalogues, the reference tables, the address book and the loans, and finally builds
 * every tag through indexFolder. Every random value comes from one Dice seeded once, so the same N
 * and seed give the same folder as long as the order of draws is unchanged. makeLists first
 * prepares the names the catalogues pick from. While writing, the catalogue writers count in Usage
 * objects what each surviving record cites and collect its loans, which writeReferences and
 * writeLoans then store. Text is kept here as UTF-8 and reaches the tables converted by toAnsi.
 */
#include "kgen/sampledata.h"

#include "data/schema.h"
#include "data/structure.h"
#include "data/tags.h"
#include "platform/dbf/date.h"
#include "platform/dbf/table.h"
#include "platform/dbf/workareas.h"

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;
using dbf::Status;

namespace kgen {

using namespace data;

namespace {

// ---------------------------------------------------------------------------
// Words. Written here in UTF-8 and stored, as the tables keep text, in
// Windows-1252.

using Words = std::vector<std::string>;

// The words below use only characters of Latin-1, which Windows-1252 holds
// at the same code points; any other character is written as '?'.
std::string toAnsi(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        // The lead byte gives the sequence length: 110xxxxx means two bytes, 1110xxxx three and
        // 11110xxx four; a continuation byte or any other stray byte counts as one.
        size_t length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        // Leads C2 and C3 begin the two-byte forms of U+0080 to U+00FF, and the decoded code point
        // becomes the output byte; e.g. "ñ" is C3 B1, giving (0x03 << 6) | 0x31 = 0xF1.
        if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
            const auto next = static_cast<unsigned char>(utf8[i + 1]);
            out.push_back(static_cast<char>(((c & 0x1F) << 6) | (next & 0x3F)));
        } else {
            out.push_back('?');
        }
        // Skips the rest of the sequence, clipped to the bytes left so that a sequence cut short
        // at the end cannot run past it; a three-byte lead as the last byte advances by nothing
        // more.
        i += std::min(length, utf8.size() - i) - 1;
    }
    return out;
}

// Each literal is converted once, when the Vocabulary is built.
Words ansi(std::initializer_list<const char*> words)
{
    Words out;
    for (const char* w : words)
        out.push_back(toAnsi(w));
    return out;
}

// Fixed word lists. subjects are indexed by catalogue: 0 books, 1 music, 2 video, 3 software, 4
// internet. places and publisherHead use the first four in the same order, which writeReferences
// relies on when it pairs each index with a kind letter.
struct Vocabulary {
    // first has 30 names and surname has 30, so personName has 30 × 30 × 30 = 27000 combinations
    // before it adds a number.
    Words first = ansi({ "José", "María", "Íñigo", "Begoña", "Ángel", "Lucía", "Andrés", "Sofía", "Martín", "Nuria",
        "Jesús", "Inés", "Ramón", "Pilar", "Óscar", "Carmen", "Agustín", "Mónica", "Joaquín", "Rocío", "Iñaki", "Ana",
        "Sebastián", "Elena", "Raúl", "Marta", "Tomás", "Belén", "Adrián", "Noemí" });
    Words surname
        = ansi({ "García", "Muñoz", "Núñez", "Peña", "Ibáñez", "Martínez", "López", "Sánchez", "Gómez", "Díaz",
            "Álvarez", "Jiménez", "Rodríguez", "Fernández", "Pérez", "Ortiz", "Castaño", "Cañas", "Ordóñez", "Yáñez",
            "Zúñiga", "Valdés", "Marín", "Ruiz", "Herrero", "Montaña", "Suárez", "Calderón", "Echevarría", "Roldán" });
    Words head = ansi({ "La sombra", "El jardín", "Crónica", "Memorias", "El laberinto", "La canción", "Historia",
        "El viaje", "La noche", "El otoño", "Los años", "La mañana", "El niño", "La montaña", "El corazón", "La ciudad",
        "El último verano", "Cartas", "El secreto", "La isla", "Diario", "El camino", "La casa", "Los jinetes",
        "El silencio", "Las horas" });
    Words tail = ansi({ "del viento", "de la niña", "de España", "de Cádiz", "sin nombre", "del río", "de papel",
        "en invierno", "de los sueños", "del mañana", "de la luna", "del cañaveral", "de Logroño", "bajo la lluvia",
        "de los Andes", "del olvido", "en Salamanca", "de Begoña", "del pequeño Íñigo", "al amanecer" });
    Words subjects[5] = {
        ansi({ "Novela", "Poesía", "Ensayo", "Historia", "Biografía", "Ciencia", "Filosofía", "Viajes", "Cocina",
            "Arte", "Teatro", "Infantil", "Ciencia ficción", "Policíaca", "Economía" }),
        ansi({ "Flamenco", "Jazz", "Clásica", "Pop", "Rock", "Copla", "Ópera", "Zarzuela", "Folk", "Bandas sonoras",
            "Música antigua", "Canción de autor" }),
        ansi({ "Comedia", "Drama", "Aventuras", "Animación", "Documental", "Western", "Suspense", "Ciencia ficción",
            "Musical", "Terror" }),
        ansi({ "Utilidades", "Juegos", "Ofimática", "Diseño", "Programación", "Educación", "Comunicaciones",
            "Sistema" }),
        ansi({ "Noticias", "Ciencia", "Buscadores", "Museos", "Bibliotecas", "Deportes", "Música", "Viajes",
            "Administración" }),
    };
    Words places[4] = {
        ansi({ "Salón", "Despacho", "Estantería del pasillo", "Dormitorio", "Caja del trastero", "Biblioteca" }),
        ansi({ "Mueble del salón", "Discoteca", "Coche", "Estantería de los discos" }),
        ansi({ "Mueble de la televisión", "Armario del dormitorio", "Caja de cintas" }),
        ansi({ "Cajón del escritorio", "Archivador", "Carpeta de discos" }),
    };
    Words publisherHead[4] = {
        ansi({ "Ediciones", "Editorial", "Libros", "Editora" }),
        ansi({ "Discos", "Grabaciones", "Música" }),
        ansi({ "Producciones", "Films", "Cinematográfica" }),
        ansi({ "Soft", "Informática", "Sistemas" }),
    };
    Words collectionHead = ansi({ "Biblioteca", "Colección", "Serie", "Clásicos", "Grandes obras" });
    Words languages = ansi({ "Español", "Inglés", "Francés", "Alemán", "Italiano", "Portugués", "Catalán", "Euskera",
        "Gallego", "Latín" });
    Words media = ansi({ "CD", "Vinilo", "Casete", "DVD Audio", "MiniDisc", "SACD" });
    Words categories = ansi({ "Tenis", "Ajedrez", "Senderismo", "Cine", "Lectura", "Música", "Fotografía", "Cocina" });
    Words towns = ansi(
        { "Madrid", "Cádiz", "Logroño", "Barcelona", "Málaga", "Córdoba", "León", "Ávila", "A Coruña", "Cáceres" });
    Words bindings = ansi({ "Rústica", "Tapa dura", "Bolsillo", "Cartoné" });
    // One comment holds a CR LF pair, so a memo with a line break inside it is written too.
    Words comments = ansi({ "Regalo de cumpleaños; la dedicatoria está en la primera página.",
        "Comprado en la feria del libro. Edición cuidada, con ilustraciones.",
        "Le falta la sobrecubierta.\r\nPrestado varias veces; conviene revisarlo.",
        "Muy recomendable. Añadir a la lista de lecturas del año que viene.",
        "Ejemplar firmado por el autor en la presentación de Logroño." });
};

// ---------------------------------------------------------------------------
// Drawing values. The generator's own arithmetic on the engine's raw output,
// so the same seed gives the same folder everywhere.

class Dice {
public:
    explicit Dice(std::uint64_t seed)
        : engine_(seed)
    {
    }
    // 0 .. n-1
    std::uint32_t below(std::uint32_t n) { return n == 0 ? 0 : static_cast<std::uint32_t>(engine_() % n); }
    // below(100) is 0 to 99, so chance(2) holds for 0 and 1, that is 2 draws in 100; chance(0)
    // never holds.
    bool chance(std::uint32_t percent) { return below(100) < percent; }
    // Needs a non-empty list: below(0) gives 0, which would index past an empty one.
    const std::string& pick(const Words& words) { return words[below(static_cast<std::uint32_t>(words.size()))]; }
    dbf::Date date(int fromYear, int toYear)
    {
        // Days stop at 28, so every month gives a valid date without a calendar. The year range
        // includes both ends, so date(1990, 2024) draws below(35) for the year.
        return dbf::makeDate(fromYear + static_cast<int>(below(static_cast<std::uint32_t>(toYear - fromYear + 1))),
            1 + static_cast<int>(below(12)), 1 + static_cast<int>(below(28)));
    }

private:
    std::mt19937_64 engine_;
};

// Left-pads to ten digits: 42 becomes "0000000042". A 32-bit number never has more than ten
// digits, so codes sort as text in numeric order.
std::string code(std::uint32_t n)
{
    std::string digits = std::to_string(n);
    return std::string(10 - std::min<size_t>(10, digits.size()), '0') + digits;
}

// Names that do not repeat within a list: first name and two surnames, then
// a number once the combinations run out.
std::string personName(const Vocabulary& v, std::uint32_t i)
{
    // i is read as mixed-radix digits: i % 30 picks the first name, (i / 30) % 30 the first
    // surname and (i / 900) % 30 the second; e.g. i = 931 gives first[1], surname[1], surname[1],
    // "María Muñoz Muñoz".
    const size_t f = v.first.size(), s = v.surname.size();
    std::string name = v.first[i % f] + " " + v.surname[(i / f) % s] + " " + v.surname[(i / (f * s)) % s];
    // From i = 27000 on the combinations repeat, so a round number is appended: i = 27000 gives
    // "José García García 2".
    if (const std::uint32_t round = static_cast<std::uint32_t>(i / (f * s * s)); round > 0)
        name.append(" ").append(std::to_string(round + 1));
    return name;
}

// A head plus a tail, and in 30 of 100 draws a volume number from 1 to 20; titles can repeat.
std::string titleOf(const Vocabulary& v, Dice& dice)
{
    std::string t = dice.pick(v.head) + " " + dice.pick(v.tail);
    if (dice.chance(30)) {
        t += ' ';
        t += std::to_string(1 + dice.below(20));
    }
    return t;
}

// ---------------------------------------------------------------------------
// Writing records.

// Appends records to an open table, field by field, keeping the first error.
class Filler {
public:
    // Wraps one open table: the caller appends, then fills that record's fields, and calls finish
    // once at the end.
    explicit Filler(dbf::Table& table)
        : t_(table)
    {
    }

    // appendBlank makes the new record current, and every put call after it writes to that record,
    // so append must come before the fields.
    void append() { keep(t_.appendBlank()); }
    void text(std::string_view field, std::string_view value) { keep(t_.putText(index(field), value)); }
    void number(std::string_view field, double value) { keep(t_.putNumber(index(field), value)); }
    void date(std::string_view field, const dbf::Date& value) { keep(t_.putDate(index(field), value)); }
    void logical(std::string_view field, bool value) { keep(t_.putLogical(index(field), value)); }
    void memo(std::string_view field, std::string_view value) { keep(t_.putMemo(index(field), value)); }
    void remove() { keep(t_.deleteRecord()); }

    // Commits and then closes. close is still tried after a failed commit, and the status returned
    // is the first error of the whole run, put errors included.
    Status finish()
    {
        keep(t_.commit());
        keep(t_.close());
        return status_;
    }
    // The number of the last record; deleted records keep their numbers, so they are counted. Read
    // it before finish, since finish closes the table.
    std::uint32_t appended() const { return t_.lastRec(); }

private:
    // Field positions are looked up once per name and cached. The map keys are the callers'
    // string_views, which stay valid because every caller passes a string literal.
    int index(std::string_view field)
    {
        auto it = fields_.find(field);
        if (it == fields_.end())
            it = fields_.emplace(field, t_.fieldIndex(field)).first;
        return it->second;
    }
    // Only the first failure is kept; later calls still reach the table, and their errors are
    // dropped.
    void keep(Status s)
    {
        if (status_.ok() && !s.ok())
            status_ = std::move(s);
    }

    dbf::Table& t_;
    std::unordered_map<std::string_view, int> fields_;
    Status status_;
};

// Usage counts of the reference entries, by kind letter and name.
class Usage {
public:
    // The kind letter prefixes the name, e.g. 'E' with "Ana" gives "EAna", so one name cited under
    // two kinds is counted separately for each.
    void cite(char kind, const std::string& name) { ++counts_[std::string(1, kind) + name]; }
    int of(char kind, const std::string& name) const
    {
        const auto it = counts_.find(std::string(1, kind) + name);
        return it == counts_.end() ? 0 : it->second;
    }

private:
    std::unordered_map<std::string, int> counts_;
};

// Names drawn by the catalogue writers. publishers follow the order books, discs, videos,
// software, and collections follow the first three of these.
struct Lists {
    Words writers, performers, composers, musicDirectors, filmDirectors, actors, photographers;
    Words publishers[4]; // L D V S
    Words collections[3]; // L D V
    Words owners, suppliers, contacts;
};

// One lent item: type is 1 for books, 2 discs, 3 videos and 4 software, and is stored as NOTIPO;
// code is the item's own code.
struct Loan {
    int type;
    std::string code;
    dbf::Date date;
    std::string title;
    std::string borrower;
};

// Every writer draws from the one dice_, so the order of the calls in run is part of what a seed
// produces: moving one write changes every later record.
class Generator {
public:
    Generator(const fs::path& folder, std::uint32_t books, std::uint64_t seed,
        const std::function<void(const std::string&)>& step)
        : folder_(folder)
        , books_(books)
        , dice_(seed)
        , step_(step)
    {
    }

    dbf::Result<SampleSize> run();

private:
    // Reports the table name to step_ when one was given, then opens FOLDER/<table>.dbf.
    dbf::Result<std::unique_ptr<dbf::Table>> open(const char* table)
    {
        if (step_)
            step_(table);
        return dbf::Table::open(folder_ / (std::string(table) + ".dbf"));
    }
    void makeLists();
    // The common tail of the catalogues: deleted or lent.
    bool drawDeleted() { return dice_.chance(2); }

    Status writeBooks();
    Status writeDiscsAndTracks();
    Status writeVideos();
    Status writeSoftware();
    Status writeInternet();
    Status writeReferences();
    Status writeAddressBook();
    Status writeLoans();

    fs::path folder_;
    std::uint32_t books_;
    Dice dice_;
    std::function<void(const std::string&)> step_;
    Vocabulary v_;
    Lists l_;
    // Filled only by records that are not deleted; writeReferences reads them into the count
    // fields of the reference tables.
    Usage persons_, publishers_, collections_, subjects_, places_;
    // Filled by the catalogue writers in the order they run, and written out by writeLoans.
    std::vector<Loan> loans_;
    SampleSize size_;
};

void Generator::makeLists()
{
    const std::uint32_t n = books_;
    // Persons of every kind have distinct names, in a scattered order.
    const std::uint32_t kNames = static_cast<std::uint32_t>(v_.first.size() * v_.surname.size() * v_.surname.size());
    std::uint32_t next = 0;
    // 7919 is prime and shares no factor with 27000, so next * 7919 % kNames visits each of 0 to
    // 26999 once: next 0, 1, 2, 3, 4 give 0, 7919, 15838, 23757, 4676. next runs on across all the
    // lists, so no name falls in two lists. Past kNames, next is used as it is, which gives
    // numbered names.
    auto people = [&](Words& list, std::uint32_t count) {
        for (std::uint32_t i = 0; i < count; ++i)
            list.push_back(personName(v_, next < kNames ? next++ * 7919u % kNames : next++));
    };
    // List sizes grow with N but have floors; e.g. N = 1000 gives 50 writers, 30 performers, 30
    // composers, 25 music directors and 30 film directors.
    people(l_.writers, std::max(50u, n / 20));
    people(l_.performers, std::max(30u, n / 40));
    people(l_.composers, std::max(30u, n / 40));
    people(l_.musicDirectors, 20 + n / 200);
    people(l_.filmDirectors, 20 + n / 100);
    people(l_.actors, 50 + n / 20);
    people(l_.photographers, 20 + n / 200);
    // Three owners, drawn for the owner field of every catalogue record and marked as owners in
    // the address book.
    people(l_.owners, 3);
    people(l_.contacts, 100 + n / 500);
    // Borrowers are copied into 30-character fields: keep them whole.
    for (std::string& name : l_.contacts)
        if (name.size() > 30)
            name = name.substr(0, name.rfind(' '));
    // The head cycles fastest and the surname advances once per full cycle; a number is added only
    // after all head × surname pairs are used. For books (4 heads), i = 5 gives "Editorial Muñoz",
    // and the 30 + N / 2000 names need the number only past 120 of them.
    for (int k = 0; k < 4; ++k)
        for (std::uint32_t i = 0; i < 30 + n / 2000; ++i)
            l_.publishers[k].push_back(v_.publisherHead[k][i % v_.publisherHead[k].size()] + " "
                + v_.surname[(i / v_.publisherHead[k].size()) % v_.surname.size()]
                + (i >= v_.publisherHead[k].size() * v_.surname.size() ? std::string(" ").append(std::to_string(i))
                                                                       : std::string()));
    // Every collection name ends in i + 1, so names never repeat: i = 6 gives "Colección de la
    // niña 7".
    for (int k = 0; k < 3; ++k)
        for (std::uint32_t i = 0; i < 20 + n / 2000; ++i)
            l_.collections[k].push_back(v_.collectionHead[i % v_.collectionHead.size()] + " "
                + v_.tail[(i / v_.collectionHead.size()) % v_.tail.size()] + " " + std::to_string(i + 1));
    // Suppliers are "Librería", a surname and a running number; the literal is converted here
    // because it is not part of the Vocabulary.
    for (std::uint32_t i = 0; i < 20 + n / 5000; ++i)
        l_.suppliers.push_back(toAnsi("Librería ") + v_.surname[i % v_.surname.size()] + " " + std::to_string(i + 1));
}

Status Generator::writeBooks()
{
    auto t = open("libros");
    if (!t.ok())
        return t.status();
    Filler f(**t);
    for (std::uint32_t i = 1; i <= books_; ++i) {
        // All the values this record needs are drawn before append. The collection is drawn only
        // when inCollection holds, which shifts the sequence for every later draw.
        const std::string title = titleOf(v_, dice_);
        const std::string& author = dice_.pick(l_.writers);
        const std::string& publisher = dice_.pick(l_.publishers[0]);
        const std::string& subject = dice_.pick(v_.subjects[0]);
        const std::string& place = dice_.pick(v_.places[0]);
        const bool inCollection = dice_.chance(15);
        const std::string collection = inCollection ? dice_.pick(l_.collections[0]) : std::string();
        f.append();
        f.text("LITITULO", title);
        f.text("LITITORIG", dice_.chance(20) ? dice_.pick(v_.head) : std::string());
        // The code comes from the loop count, so codes run from 1 to N across deleted records too.
        f.text("LICODIGO", code(i));
        f.text("LIPROPIET", dice_.pick(l_.owners));
        f.text("LIAUTOR", author);
        f.text("LIEDITOR", publisher);
        f.number("LIANOEDIC", 1950 + dice_.below(75));
        f.number("LINUMEDIC", 1 + dice_.below(9));
        f.text("LIISBN",
            "84-" + std::to_string(100 + dice_.below(900)) + "-" + std::to_string(1000 + dice_.below(9000)) + "-"
                + std::to_string(dice_.below(10)));
        // Cents from 0 to 5999 plus 3, so prices run from 3.00 to 62.99.
        f.number("LIPRECIO", static_cast<double>(dice_.below(6000)) / 100.0 + 3.0);
        f.date("LIFCHADQ", dice_.date(1990, 2024));
        f.text("LIPROVEED", dice_.pick(l_.suppliers));
        f.text("LIMATERIA", subject);
        f.text("LIIDIOMA", dice_.pick(v_.languages));
        f.text("LIUBICACI", place);
        f.text("LICIUDAD", dice_.pick(v_.towns));
        f.number("LIPAGINAS", 60 + dice_.below(900));
        f.text("LIENCUAD", dice_.pick(v_.bindings));
        f.number("LIVALORACI", dice_.below(11));
        // Optional fields are left as appendBlank made them when their draw fails.
        if (dice_.chance(40))
            f.date("LIFCHLEC", dice_.date(1995, 2024));
        if (dice_.chance(10))
            f.memo("LIOBSERV", dice_.pick(v_.comments));
        if (inCollection) {
            f.text("LICOLECC", collection);
            f.number("LINUMTOMOS", 10 + dice_.below(40));
            f.number("LIESTETOMO", 1 + dice_.below(10));
        }
        // A deleted record keeps what was written and still counts in appended(). It is never lent
        // and cites nothing, so the reference counts cover only surviving records.
        if (drawDeleted()) {
            f.remove();
            continue;
        }
        // 5 in 100 surviving books are lent: the borrower and date go into the record, and a type
        // 1 Loan goes into loans_ for writeLoans.
        if (dice_.chance(5)) {
            Loan loan { 1, code(i), dice_.date(2020, 2024), title, dice_.pick(l_.contacts) };
            f.text("LIPRESTAD", loan.borrower);
            f.date("LIFECHAPR", loan.date);
            loans_.push_back(std::move(loan));
        }
        persons_.cite('E', author);
        publishers_.cite('L', publisher);
        subjects_.cite('L', subject);
        places_.cite('L', place);
        if (inCollection)
            collections_.cite('L', collection);
    }
    size_.books = f.appended();
    return f.finish();
}

Status Generator::writeDiscsAndTracks()
{
    // N / 2 discs by integer division, so N = 1 gives none.
    const std::uint32_t discs = books_ / 2;
    // The songs the tracks hold: a pool that several discs share.
    struct Song {
        std::string title, genre, composer, performer, duration, language;
    };
    std::vector<Song> songs;
    // 2.5 songs per disc, at least 50: 500 discs give 1250.
    const std::uint32_t pool = std::max(50u, discs * 10 / 4);
    songs.reserve(pool);
    // The pool is drawn before either table is opened, so its draws come first in this part of the
    // sequence.
    for (std::uint32_t i = 0; i < pool; ++i)
        songs.push_back({ titleOf(v_, dice_), dice_.pick(v_.subjects[1]), dice_.pick(l_.composers),
            dice_.pick(l_.performers), std::to_string(2 + dice_.below(6)) + ":" + std::to_string(10 + dice_.below(50)),
            dice_.pick(v_.languages) });

    auto t = open("musica");
    if (!t.ok())
        return t.status();
    auto tr = open("candisc");
    if (!tr.ok())
        return tr.status();
    // Both tables stay open together because each disc's tracks are written right after it.
    Filler f(**t), tracks(**tr);
    for (std::uint32_t i = 1; i <= discs; ++i) {
        const std::string title = titleOf(v_, dice_);
        const std::string& performer = dice_.pick(l_.performers);
        const std::string& composer = dice_.pick(l_.composers);
        const std::string& director = dice_.pick(l_.musicDirectors);
        const std::string& genre = dice_.pick(v_.subjects[1]);
        const std::string& label = dice_.pick(l_.publishers[1]);
        const std::string& place = dice_.pick(v_.places[1]);
        const bool inCollection = dice_.chance(10);
        const std::string collection = inCollection ? dice_.pick(l_.collections[1]) : std::string();
        f.append();
        f.text("MUCODIGO", code(i));
        f.text("MUTITULO", title);
        f.text("MUPROPIET", dice_.pick(l_.owners));
        f.text("MUAUTOR", performer);
        f.text("MUAUTOR2", composer);
        f.text("MUDIRECTOR", director);
        f.text("MUMATERIA", genre);
        f.text("MUIDIOMA", dice_.pick(v_.languages));
        f.text("MUEDITOR", label);
        f.number("MUANOEDIC", 1960 + dice_.below(65));
        f.text("MUSOPTXT", dice_.pick(v_.media));
        f.text("MUUBICACI", place);
        f.number("MUPRECIO", static_cast<double>(dice_.below(3000)) / 100.0 + 5.0);
        f.text("MUPROVEED", dice_.pick(l_.suppliers));
        f.date("MUFCHADQ", dice_.date(1990, 2024));
        if (inCollection) {
            f.text("MUCOLECC", collection);
            f.number("MUNUMTOMOS", 2 + dice_.below(10));
            f.number("MUESTETOMO", 1 + dice_.below(2));
        }
        if (dice_.chance(10))
            f.memo("MUOBSERV", dice_.pick(v_.comments));
        // Unlike the other catalogues there is no continue here: a deleted disc's tracks are still
        // written, and are deleted along with it.
        const bool deleted = drawDeleted();
        if (deleted) {
            f.remove();
        } else {
            if (dice_.chance(5)) {
                Loan loan { 2, code(i), dice_.date(2020, 2024), title, dice_.pick(l_.contacts) };
                f.text("MUPRESTAD", loan.borrower);
                f.date("MUFCHPRES", loan.date);
                loans_.push_back(std::move(loan));
            }
            persons_.cite('I', performer);
            persons_.cite('C', composer);
            persons_.cite('D', director);
            subjects_.cite('M', genre);
            publishers_.cite('D', label);
            places_.cite('M', place);
            if (inCollection)
                collections_.cite('D', collection);
        }
        // 8 to 12 tracks, each a song drawn from the pool with replacement, so a song can recur on
        // several discs or on one disc.
        const std::uint32_t count = 8 + dice_.below(5);
        for (std::uint32_t n = 1; n <= count; ++n) {
            const Song& song = songs[dice_.below(static_cast<std::uint32_t>(songs.size()))];
            tracks.append();
            tracks.text("CDMUCODIGO", code(i));
            tracks.text("CDMUTITULO", title);
            tracks.text("CDMUINTERP", performer);
            tracks.text("CDCATITULO", song.title);
            tracks.text("CDCAAUTOR", song.composer);
            tracks.text("CDCADURACC", song.duration);
            tracks.text("CDCAIDIOMA", song.language);
            // Two digits, "01" to "12", so the text order of the tracks matches their numbers.
            tracks.text("CDORDEN", std::string(n < 10 ? "0" : "").append(std::to_string(n)));
            if (deleted)
                tracks.remove();
        }
    }
    size_.discs = f.appended();
    size_.tracks = tracks.appended();
    if (Status s = f.finish(); !s.ok())
        return s;
    if (Status s = tracks.finish(); !s.ok())
        return s;

    auto c = open("cancion");
    if (!c.ok())
        return c.status();
    Filler cf(**c);
    // Each pool song is written once, in the order drawn, whether or not any track used it.
    for (const Song& song : songs) {
        cf.append();
        cf.text("CATITULO", song.title);
        cf.text("CAMATERIA", song.genre);
        cf.text("CAAUTOR", song.composer);
        cf.text("CAINTERP", song.performer);
        cf.text("CADURACC", song.duration);
        cf.text("CAIDIOMA", song.language);
    }
    size_.songs = cf.appended();
    return cf.finish();
}

Status Generator::writeVideos()
{
    static const char* const ratings[] = { "TP", "+7", "+13", "+18" };
    auto t = open("videos");
    if (!t.ok())
        return t.status();
    Filler f(**t);
    for (std::uint32_t i = 1; i <= books_ / 4; ++i) {
        const std::string title = titleOf(v_, dice_);
        const std::string& director = dice_.pick(l_.filmDirectors);
        const std::string& actor = dice_.pick(l_.actors);
        // Actor and actress come from one list and may be the same person; both are cited under
        // 'R', so such a name counts twice for one video.
        const std::string& actress = dice_.pick(l_.actors);
        const std::string& photographer = dice_.pick(l_.photographers);
        const std::string& producer = dice_.pick(l_.publishers[2]);
        const std::string& genre = dice_.pick(v_.subjects[2]);
        const std::string& place = dice_.pick(v_.places[2]);
        const bool inCollection = dice_.chance(10);
        const std::string collection = inCollection ? dice_.pick(l_.collections[2]) : std::string();
        f.append();
        f.text("VINUMERO", code(i));
        f.text("VIPROPIET", dice_.pick(l_.owners));
        f.text("VITITULO", title);
        f.text("VIORIGINAL", dice_.chance(40) ? dice_.pick(v_.head) : std::string());
        // Running time from 80 to 159, stored as text.
        f.text("VIDURAC", std::to_string(80 + dice_.below(80)));
        f.text("VIMATERIA", genre);
        f.text("VIIDIOMA", dice_.pick(v_.languages));
        f.text("VIUBICACI", place);
        f.number("VIANYO", 1940 + dice_.below(85));
        f.text("VIDIRECTOR", director);
        f.text("VIACTOR", actor);
        f.text("VIACTRIZ", actress);
        f.text("VIFOTOGRA", photographer);
        f.text("VIPRODUCT", producer);
        f.number("VISOPORTE", 1 + dice_.below(5));
        f.text("VICALIFIC", ratings[dice_.below(4)]);
        f.text("VIPROVEED", dice_.pick(l_.suppliers));
        f.date("VIFCHADQ", dice_.date(1990, 2024));
        f.number("VIPRECIO", static_cast<double>(dice_.below(4000)) / 100.0 + 2.0);
        if (dice_.chance(10))
            f.memo("VICOMENTA", dice_.pick(v_.comments));
        if (inCollection) {
            f.text("VICOLECC", collection);
            f.number("VICOLTOT", 2 + dice_.below(10));
            f.number("VICOLEST", 1 + dice_.below(2));
        }
        if (drawDeleted()) {
            f.remove();
            continue;
        }
        if (dice_.chance(5)) {
            Loan loan { 3, code(i), dice_.date(2020, 2024), title, dice_.pick(l_.contacts) };
            f.text("VIPRESTAD", loan.borrower);
            f.date("VIFCHPRES", loan.date);
            loans_.push_back(std::move(loan));
        }
        persons_.cite('T', director);
        persons_.cite('R', actor);
        persons_.cite('R', actress);
        persons_.cite('F', photographer);
        publishers_.cite('V', producer);
        subjects_.cite('V', genre);
        places_.cite('V', place);
        if (inCollection)
            collections_.cite('V', collection);
    }
    size_.videos = f.appended();
    return f.finish();
}

Status Generator::writeSoftware()
{
    auto t = open("software");
    if (!t.ok())
        return t.status();
    Filler f(**t);
    for (std::uint32_t i = 1; i <= books_ / 10; ++i) {
        // The title's subject word is drawn apart from SOMATERIA below, so the two can differ.
        const std::string title
            = dice_.pick(v_.subjects[3]) + " " + dice_.pick(v_.surname) + " " + std::to_string(1 + dice_.below(12));
        const std::string& company = dice_.pick(l_.publishers[3]);
        const std::string& subject = dice_.pick(v_.subjects[3]);
        const std::string& place = dice_.pick(v_.places[3]);
        f.append();
        f.text("SOCODIGO", code(i));
        f.text("SOTITULO", title);
        f.text("SOPROPIET", dice_.pick(l_.owners));
        f.text("SOMATERIA", subject);
        f.text("SOIDIOMA", dice_.pick(v_.languages));
        f.text("SONUMSER", std::to_string(100000 + dice_.below(900000)) + "-" + std::to_string(dice_.below(1000)));
        f.text("SOEDITOR", company);
        f.number("SOPRECIO", static_cast<double>(dice_.below(20000)) / 100.0);
        f.date("SOFCHCOMP", dice_.date(1990, 2024));
        f.text("SOPROVEED", dice_.pick(l_.suppliers));
        if (dice_.chance(10))
            f.memo("SODESCRI", dice_.pick(v_.comments));
        f.text("SOGUARDADO", place);
        f.text("SONOMDIR", "\\" + dice_.pick(v_.surname));
        // Some records of an older version carry no environment at all.
        if (!dice_.chance(10))
            f.number("SOENTORNO6", 1 + dice_.below(5));
        f.logical("SODEMO", dice_.chance(20));
        // 70 in 100 come on CD; the others come on disks, and only those get a disk count from 1
        // to 12.
        const bool cd = dice_.chance(70);
        f.logical("SOCD", cd);
        f.logical("SODISCOS", !cd);
        if (!cd)
            f.number("SONUMDISK", 1 + dice_.below(12));
        if (drawDeleted()) {
            f.remove();
            continue;
        }
        if (dice_.chance(5)) {
            Loan loan { 4, code(i), dice_.date(2020, 2024), title, dice_.pick(l_.contacts) };
            f.text("SOPRESTAD", loan.borrower);
            f.date("SOFECHA", loan.date);
            loans_.push_back(std::move(loan));
        }
        // Software cites no person, only a company, a subject and a place.
        publishers_.cite('S', company);
        subjects_.cite('S', subject);
        places_.cite('S', place);
    }
    size_.software = f.appended();
    return f.finish();
}

Status Generator::writeInternet()
{
    static const char* const services[] = { "web", "ftp", "e-mail", "news" };
    auto t = open("internet");
    if (!t.ok())
        return t.status();
    Filler f(**t);
    for (std::uint32_t i = 1; i <= books_ / 10; ++i) {
        const std::string& subject = dice_.pick(v_.subjects[4]);
        std::string host;
        // The host comes from a surname: bytes at or above 0x80 (the accented letters, already in
        // Windows-1252) and spaces are dropped, and capitals are lowered; "Muñoz" gives "muoz".
        for (unsigned char c : v_.surname[dice_.below(static_cast<std::uint32_t>(v_.surname.size()))])
            if (c < 0x80 && c != ' ')
                host += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        f.append();
        f.text("INCODIGO", code(i));
        f.text("INNOMBRE", titleOf(v_, dice_));
        // Appending i keeps addresses distinct even when two records draw the same surname.
        f.text("INDIRECC", "http://www." + host + std::to_string(i) + ".es");
        f.text("INIDIOMAC", dice_.pick(v_.languages));
        f.text("INSERVIC", services[dice_.below(4)]);
        f.text("INMATERIA", subject);
        if (dice_.chance(10))
            f.memo("INDESCRI", dice_.pick(v_.comments));
        f.number("INDISENO", 1 + dice_.below(5));
        f.number("INCONTENI", 1 + dice_.below(5));
        f.number("INVALORAC", 1 + dice_.below(5));
        f.date("INFCHVIS", dice_.date(2000, 2024));
        f.text("INEMAIL", "info@" + host + ".es");
        // Internet entries are never lent and cite only a subject.
        if (drawDeleted()) {
            f.remove();
            continue;
        }
        subjects_.cite('I', subject);
    }
    size_.internet = f.appended();
    return f.finish();
}

Status Generator::writeReferences()
{
    {
        // Each reference table lives in its own block, so its table is released before the next
        // one opens.
        auto t = open("autores");
        if (!t.ok())
            return t.status();
        Filler f(**t);
        // The kind letters are the ones the catalogue writers passed to persons_.cite.
        const std::pair<char, const Words*> kinds[] = {
            { 'E', &l_.writers },
            { 'I', &l_.performers },
            { 'C', &l_.composers },
            { 'D', &l_.musicDirectors },
            { 'T', &l_.filmDirectors },
            { 'R', &l_.actors },
            { 'F', &l_.photographers },
        };
        for (const auto& [kind, names] : kinds) {
            for (const std::string& name : *names) {
                f.append();
                f.text("AUCATEGOR", std::string(1, kind));
                f.text("AUNOMBRE", name);
                if (kind == 'E')
                    f.text("AUMATERIA", dice_.pick(v_.subjects[0]));
                f.text("AULOCALI", dice_.pick(v_.towns));
                f.text("AUPAIS", toAnsi("España"));
                // The number of surviving catalogue records citing this person under this kind; a
                // name never drawn gets 0.
                f.number("AUNUMEJEM", persons_.of(kind, name));
            }
        }
        size_.persons = f.appended();
        if (Status s = f.finish(); !s.ok())
            return s;
    }
    {
        auto t = open("editores");
        if (!t.ok())
            return t.status();
        Filler f(**t);
        const char kinds[] = { 'L', 'D', 'V', 'S' };
        for (int k = 0; k < 4; ++k) {
            for (const std::string& name : l_.publishers[k]) {
                f.append();
                f.text("EDTIPO", std::string(1, kinds[k]));
                f.text("EDNOMBRE", name);
                f.text("EDLOCALI", dice_.pick(v_.towns));
                f.text("EDPAIS", toAnsi("España"));
                f.number("EDNUMEJEM", publishers_.of(kinds[k], name));
            }
        }
        if (Status s = f.finish(); !s.ok())
            return s;
    }
    {
        auto t = open("colibros");
        if (!t.ok())
            return t.status();
        Filler f(**t);
        const char kinds[] = { 'L', 'D', 'V' };
        for (int k = 0; k < 3; ++k) {
            for (const std::string& name : l_.collections[k]) {
                f.append();
                f.text("CLTIPO", std::string(1, kinds[k]));
                f.text("CLNOMBRE", name);
                f.number("CLTOMOS", 5 + dice_.below(40));
                // collections[k] and publishers[k] share the order books, discs, videos, so a
                // collection gets a publisher of its own kind.
                f.text("CLEDITOR", dice_.pick(l_.publishers[k]));
                // Maps k 0, 1, 2 to subjects 0, 1, 2: books, music, video.
                f.text("CLMATERIA", dice_.pick(v_.subjects[k == 0 ? 0 : k == 1 ? 1 : 2]));
                f.number("CLNUMEJEM", collections_.of(kinds[k], name));
            }
        }
        if (Status s = f.finish(); !s.ok())
            return s;
    }
    {
        auto t = open("materias");
        if (!t.ok())
            return t.status();
        Filler f(**t);
        // Music subjects were cited as 'M' while disc publishers used 'D': each Usage has its own
        // letters, matched here to what the writers cited.
        const char kinds[] = { 'L', 'M', 'V', 'S', 'I' };
        for (int k = 0; k < 5; ++k) {
            for (const std::string& name : v_.subjects[k]) {
                f.append();
                f.text("MATIPO", std::string(1, kinds[k]));
                f.text("MAMATERIA", name);
                f.number("MANUMLIBR", subjects_.of(kinds[k], name));
            }
        }
        if (Status s = f.finish(); !s.ok())
            return s;
    }
    {
        auto t = open("ubicaci");
        if (!t.ok())
            return t.status();
        Filler f(**t);
        const char kinds[] = { 'L', 'M', 'V', 'S' };
        for (int k = 0; k < 4; ++k) {
            for (const std::string& name : v_.places[k]) {
                f.append();
                f.text("UBTIPO", std::string(1, kinds[k]));
                f.text("UBUBICACI", name);
                f.number("UBITEMS", places_.of(kinds[k], name));
            }
        }
        if (Status s = f.finish(); !s.ok())
            return s;
    }
    // Tables with one text field: the table name, then the field name and its word list.
    const std::pair<const char*, std::pair<const char*, const Words*>> plain[] = {
        { "idiomas", { "IDIOMA", &v_.languages } },
        { "soporte", { "SMSOPORTE", &v_.media } },
    };
    for (const auto& [table, list] : plain) {
        auto t = open(table);
        if (!t.ok())
            return t.status();
        Filler f(**t);
        for (const std::string& name : *list.second) {
            f.append();
            f.text(list.first, name);
        }
        if (Status s = f.finish(); !s.ok())
            return s;
    }
    auto t = open("categori");
    if (!t.ok())
        return t.status();
    Filler f(**t);
    for (const std::string& name : v_.categories) {
        f.append();
        f.text("TIPO", "O");
        f.text("CATEGORIA", name);
    }
    return f.finish();
}

Status Generator::writeAddressBook()
{
    auto t = open("agenda");
    if (!t.ok())
        return t.status();
    Filler f(**t);
    // Called for owners, then suppliers, then contacts, which sets their record order.
    auto entry = [&](const std::string& name, bool owner, bool supplier) {
        f.append();
        f.text("PENOMBRE", name);
        f.logical("PEPROPIET", owner);
        f.logical("PECOMPRAS", supplier);
        f.logical("PEPERSONAL", !supplier);
        f.logical("PENEGOCIOS", supplier);
        const std::string& town = dice_.pick(v_.towns);
        if (supplier) {
            f.text("PENEMPRESA", name);
            f.text("PENLOCALI", town);
            // 10000000 + below(89999999) is 10000000 to 99999998, always eight digits, so numbers
            // have nine digits, with a leading 9 for businesses and 6 for people.
            f.text("PENTELEFO1", std::string("9").append(std::to_string(10000000 + dice_.below(89999999))));
        } else {
            f.text("PEPLOCALI", town);
            f.text("PEPTELEFO1", std::string("6").append(std::to_string(10000000 + dice_.below(89999999))));
            if (dice_.chance(30))
                f.date("PEPFCHNAC", dice_.date(1940, 2005));
        }
        // Only private contacts, 40 in 100 of them, get a leisure category.
        if (!supplier && !owner && dice_.chance(40)) {
            f.logical("PEOCIO", true);
            f.text("PEOCATEGOR", dice_.pick(v_.categories));
        }
        if (dice_.chance(10))
            f.memo("PENOTAS", dice_.pick(v_.comments));
    };
    for (const std::string& name : l_.owners)
        entry(name, true, false);
    for (const std::string& name : l_.suppliers)
        entry(name, false, true);
    for (const std::string& name : l_.contacts)
        entry(name, false, false);
    size_.contacts = f.appended();
    return f.finish();
}

Status Generator::writeLoans()
{
    auto t = open("notas");
    if (!t.ok())
        return t.status();
    Filler f(**t);
    // loans_ holds books first, then discs, videos and software, each in code order.
    for (const Loan& loan : loans_) {
        f.append();
        f.number("NOTIPO", loan.type);
        f.date("NOFECHA", loan.date);
        f.text("NOCODIGO", loan.code);
        f.text("NOTITULO", loan.title);
        f.text("NOAQUIEN", loan.borrower);
    }
    size_.loans = f.appended();
    return f.finish();
}

dbf::Result<SampleSize> Generator::run()
{
    // create_directories and remove take ec, so they set it instead of throwing; removing a file
    // that does not exist is not an error.
    std::error_code ec;
    fs::create_directories(folder_, ec);
    // Every table empty with the program's own structure, old ones replaced.
    for (const TableDef& table : tables())
        for (const std::string& name : { table.dbfName(), table.fptName(), table.cdxName() })
            fs::remove(folder_ / name, ec);
    dbf::WorkAreas areas;
    // On failure the error of its first failure is returned; nothing has been written yet.
    if (const RebuildOutcome made = rebuildAll(folder_, areas); !made.ok())
        return made.failures.front().error;

    // makeLists draws nothing from dice_, so the lists depend only on N.
    makeLists();
    // References and loans come after the catalogues because they read what the catalogues cited
    // and lent; the first writer that fails ends the run.
    for (Status (Generator::*write)() : { &Generator::writeBooks, &Generator::writeDiscsAndTracks,
             &Generator::writeVideos, &Generator::writeSoftware, &Generator::writeInternet, &Generator::writeReferences,
             &Generator::writeAddressBook, &Generator::writeLoans })
        if (Status s = (this->*write)(); !s.ok())
            return s;
    // Every tag, as the re-index makes them; the deleted records stay.
    if (step_)
        step_("tags");
    if (Status s = indexFolder(folder_, false); !s.ok())
        return s;
    return size_;
}

} // namespace

// Each call builds its own Generator, so it starts from seed. step may be empty; otherwise it
// receives each table name and then "tags".
dbf::Result<SampleSize> writeSampleFolder(const fs::path& folder, std::uint32_t books, std::uint64_t seed,
    const std::function<void(const std::string&)>& step)
{
    Generator generator(folder, books, seed, step);
    return generator.run();
}

} // namespace kgen
