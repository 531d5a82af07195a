// Keeps the image libraries' warnings (libpng's "iCCP: known incorrect sRGB
// profile" and the like) out of the user's terminal while it lives.
#pragma once

namespace kvcut {

class QuietStderr {
public:
    explicit QuietStderr(bool quiet);
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

}  // namespace kvcut
