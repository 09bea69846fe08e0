// zlib is linked into the program: this starts and computes without any zlib DLL around.
#include <zlib.h>

#include <cstdio>
#include <cstring>

int main()
{
    const char text[] = "123456789";
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(text), std::strlen(text));
    // The check value of CRC-32 for "123456789".
    if (crc != 0xCBF43926UL) {
        std::printf("crc32 gave %08lX\n", crc);
        return 1;
    }
    std::printf("zlib %s\n", zlibVersion());
    return 0;
}
