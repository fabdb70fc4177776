/*
 * Keeps one client per name on Windows through a named mutex: createSingleInstance hands out a
 * MutexInstance, whose acquire creates or opens the mutex and tells from the system's last error
 * whether another process made it first.
 */
#include "singleinstance.h"

#include <windows.h>

namespace vek::platform {

namespace {

class MutexInstance final : public SingleInstance {
public:
    Result acquire(const QString& name) override
    {
        // Kept for the life of the process and never closed explicitly.
        m_handle = ::CreateMutexW(nullptr, TRUE, reinterpret_cast<LPCWSTR>(name.utf16()));
        // Read at once, before any other call can change it: a mutex that already exists still
        // yields a handle, with ERROR_ALREADY_EXISTS set.
        const DWORD error = ::GetLastError();
        if (!m_handle) {
            wchar_t* text = nullptr;
            ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, error, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
            const QString reason = text ? QString::fromWCharArray(text).trimmed() : QString::number(error);
            if (text)
                ::LocalFree(text);
            m_error = QStringLiteral("无法建立单实例锁 %1：%2").arg(name, reason);
            return Result::Failed;
        }
        return error == ERROR_ALREADY_EXISTS ? Result::AlreadyRunning : Result::Acquired;
    }

    QString errorString() const override { return m_error; }

private:
    HANDLE m_handle = nullptr;
    QString m_error;
};

} // namespace

std::unique_ptr<SingleInstance> createSingleInstance()
{
    return std::make_unique<MutexInstance>();
}

} // namespace vek::platform
