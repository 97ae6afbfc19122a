#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

// While it lives, the calling thread cannot override file permission bits, so a folder or file
// with mode 0 really denies access even to root. Only the effective capabilities are lowered;
// the permitted ones stay, so the destructor can raise them again.
class WithoutAccessOverride {
  public:
    WithoutAccessOverride() {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        if (::syscall(SYS_capget, &header_, saved_) != 0) {
            return;
        }
        __user_cap_data_struct lowered[2];
        std::memcpy(lowered, saved_, sizeof lowered);
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
            lowered[cap / 32].effective &= ~(1u << (cap % 32));
        }
        lowered_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~WithoutAccessOverride() {
        if (lowered_) {
            ::syscall(SYS_capset, &header_, saved_);
        }
    }
    WithoutAccessOverride(const WithoutAccessOverride&) = delete;
    WithoutAccessOverride& operator=(const WithoutAccessOverride&) = delete;

  private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool lowered_ = false;
};
