/*
 * Reads the bytes of a picture the user chose, after checks on the name: not in use by a
 * catalogue, a regular file, not named like DATA.tnv or its side files, and at most MaxSize. It
 * then checks again on the opened descriptor, because the file behind the name may change between
 * stat and open. Each failure throws DatabaseError.
 */
#include "PictureFile.h"

#include "CatalogueFiles.h"
#include "DatabaseError.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The empty suffix matches DATA.tnv itself; the others are SQLite's side files.
const char* const Suffixes[] = {"", "-wal", "-shm", "-journal"};

QString megabytes(qint64 bytes) {
    // The Turkish locale writes a decimal comma, so 64 MiB gives 64,0.
    return QLocale(QLocale::Turkish).toString(double(bytes) / (1024 * 1024), 'f', 1);
}

[[noreturn]] void cannotOpen(const QString& path) {
    throw DatabaseError(QStringLiteral("Cannot open file %1").arg(path));
}
} // namespace

bool PictureFile::isCatalogueName(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    // Only the file name is compared, ignoring case, so /x/data.TNV-wal matches too.
    for (const char* s : Suffixes)
        if (name.compare(QStringLiteral("DATA.tnv") + QLatin1String(s), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QByteArray PictureFile::read(const QString& path) {
    CatalogueFiles::refuseInUse(path, QStringLiteral("resim olarak"));
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        cannotOpen(path);
    if (!S_ISREG(st.st_mode))
        throw DatabaseError(QStringLiteral("%1 bir resim dosyası değil (klasör, aygıt ya da adlandırılmış "
                                           "boru). Bir resim dosyası seçin.")
                                .arg(path));
    if (isCatalogueName(path))
        throw DatabaseError(
            QStringLiteral("%1 kataloğun kendi dosyası, bir resim değil. Bir resim dosyası seçin.")
                .arg(path));
    const auto tooLarge = [&](qint64 size) {
        throw DatabaseError(QStringLiteral("%1 çok büyük (%2 MB); en çok %3 MB bir resim eklenebilir. Resmi "
                                           "küçültüp yeniden deneyin.")
                                .arg(path, megabytes(size), megabytes(MaxSize)));
    };
    if (st.st_size > MaxSize)
        tooLarge(st.st_size);

    // O_NONBLOCK: should the name have become a FIFO since the check, opening it still returns at once.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        cannotOpen(path);
    struct Closer {
        // Closes the descriptor on every way out of the function, the throws included.
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // fstat checks the file that was actually opened, which may not be the one stat saw under the
    // same name.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        cannotOpen(path);
    if (st.st_size > MaxSize)
        tooLarge(st.st_size);
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        // read may return fewer bytes than asked for, or fail with EINTR when a signal arrives.
        // The loop retries after EINTR and reads on until the buffer is full or the file ends.
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            cannotOpen(path);
        if (n == 0)
            break; // shrank meanwhile
        done += n;
    }
    bytes.truncate(done);
    char extra;
    // A byte beyond the size fstat gave means the file grew while it was read. It is refused as
    // too large and reported as MaxSize + 1, because its new size is unknown.
    if (::read(fd, &extra, 1) > 0) // grew meanwhile
        tooLarge(MaxSize + 1);
    return bytes;
}
