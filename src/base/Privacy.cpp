#include "base/Privacy.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tevuna::privacy {

#ifdef Q_OS_UNIX
namespace {

// Deeper than the program ever makes: Data/backup is the deepest.
constexpr int kMaxDepth = 8;

// Tightens the entry open as fd; recurses into a folder.
void tighten(int fd, int depth)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid())
        return;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return;
    if ((st.st_mode & 077) != 0)
        ::fchmod(fd, st.st_mode & 07700);
    if (!S_ISDIR(st.st_mode) || depth >= kMaxDepth)
        return;
    const int own = ::dup(fd);
    DIR *dir = own >= 0 ? ::fdopendir(own) : nullptr;
    if (!dir) {
        if (own >= 0)
            ::close(own);
        return;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        // O_NOFOLLOW: a link is left alone, wherever it points; O_NONBLOCK: a FIFO does not
        // hold the start.
        const int child =
            ::openat(::dirfd(dir), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (child < 0)
            continue;
        tighten(child, depth + 1);
        ::close(child);
    }
    ::closedir(dir);
}

} // namespace
#endif

void keepPrivate(const QString &folder)
{
#ifdef Q_OS_UNIX
    ::umask(077);
    // The folder itself may be a link the user made (notes kept on another disk).
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    tighten(fd, 0);
    ::close(fd);
#else
    Q_UNUSED(folder);
#endif
}

} // namespace tevuna::privacy
