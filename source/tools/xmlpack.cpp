// Build tool: turns a UTF-8 XML master into the UTF-16LE resource the front end embeds.
//   xmlpack MASTER OUTPUT [NAME=FILE ...]
// A master line holding only "@BASE64:NAME@" (indentation allowed) is replaced by the Base64
// text of FILE in lines of 76 characters, each with that indentation; one holding only
// "@TEXT:NAME@" by the text of FILE as it stands (a master continued in a file of its own).
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

namespace {

// Reads the whole file in binary mode, so line ends and embedded data arrive unchanged. An empty
// file counts as read and gives an empty string, because only the opening is tested.
bool readFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

// Turns each three bytes into four characters of six bits: "Man" is 4D 61 6E, giving the indices
// 19, 22, 5, 46 and so "TWFu". Empty data gives an empty string.
std::string base64(const std::string& data) {
  static const char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < data.size(); i += 3) {
    // The step through uint8_t keeps bytes from 0x80 up from being sign-extended into the other
    // bits where char is signed.
    const std::uint32_t v = (std::uint32_t(std::uint8_t(data[i])) << 16) |
                            (std::uint32_t(std::uint8_t(data[i + 1])) << 8) |
                            std::uint32_t(std::uint8_t(data[i + 2]));
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += alphabet[(v >> 6) & 63];
    out += alphabet[v & 63];
  }
  const std::size_t rest = data.size() - i;
  // One or two bytes left over are filled up with zero bits and padded to four characters: "Ma"
  // becomes "TWE=", "M" becomes "TQ==".
  if (rest > 0) {
    std::uint32_t v = std::uint32_t(std::uint8_t(data[i])) << 16;
    if (rest == 2) v |= std::uint32_t(std::uint8_t(data[i + 1])) << 8;
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += rest == 2 ? alphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// UTF-8 to UTF-16LE; false on a malformed sequence.
bool toUtf16le(const std::string& in, std::string& out) {
  // The result is appended to out, so whatever the caller has already put there stays in front.
  std::size_t i = 0;
  auto put = [&out](std::uint32_t u) {
    out += char(u & 0xFF);
    out += char((u >> 8) & 0xFF);
  };
  while (i < in.size()) {
    const std::uint8_t c = std::uint8_t(in[i]);
    std::uint32_t cp = 0;
    int extra = 0;
    // The lead byte's high bits tell how many continuation bytes follow; the mask keeps its
    // payload bits. A stray continuation byte matches no case and fails.
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      extra = 3;
    } else {
      return false;
    }
    // Rejects a sequence cut off by the end of the input before the loop below reads past it.
    if (i + extra >= in.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      const std::uint8_t d = std::uint8_t(in[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    i += 1 + extra;
    // Code points beyond 16 bits need a surrogate pair: U+1F600 less 0x10000 is 0xF600, which
    // gives D83D and DE00, written as the bytes 3D D8 00 DE.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      put(0xD800 + (cp >> 10));
      put(0xDC00 + (cp & 0x3FF));
    } else {
      put(cp);
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: xmlpack MASTER OUTPUT [NAME=FILE ...]\n";
    return 2;
  }
  std::map<std::string, std::string> embeds;
  for (int a = 3; a < argc; ++a) {
    const std::string arg = argv[a];
    const std::size_t eq = arg.find('=');
    if (eq == std::string::npos) {
      std::cerr << "xmlpack: expected NAME=FILE, got " << arg << "\n";
      return 2;
    }
    // Split at the first '=', so the path may contain more of them. A name given twice keeps the
    // last path.
    embeds[arg.substr(0, eq)] = arg.substr(eq + 1);
  }

  std::string master;
  if (!readFile(argv[1], master)) {
    std::cerr << "xmlpack: cannot read " << argv[1] << "\n";
    return 1;
  }

  std::string text;
  std::istringstream lines(master);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t first = line.find_first_not_of(" \t");
    const std::string body = first == std::string::npos ? "" : line.substr(first);
    // The marker has 8 characters and the closing '@' one more, so a size above 9 guarantees a
    // name: "@BASE64:A@" has 10 and yields "A". Other lines are copied as plain text.
    if (body.rfind("@BASE64:", 0) == 0 && body.size() > 9 && body.back() == '@') {
      const std::string name = body.substr(8, body.size() - 9);
      const auto it = embeds.find(name);
      std::string data;
      if (it == embeds.end() || !readFile(it->second, data)) {
        std::cerr << "xmlpack: no data for " << name << "\n";
        return 1;
      }
      const std::string indent = line.substr(0, first);
      const std::string encoded = base64(data);
      // Empty data adds no line at all.
      for (std::size_t p = 0; p < encoded.size(); p += 76)
        text += indent + encoded.substr(p, 76) + "\n";
    } else if (body.rfind("@TEXT:", 0) == 0 && body.size() > 7 && body.back() == '@') {
      const std::string name = body.substr(6, body.size() - 7);
      const auto it = embeds.find(name);
      std::string data;
      if (it == embeds.end() || !readFile(it->second, data)) {
        std::cerr << "xmlpack: no text for " << name << "\n";
        return 1;
      }
      // Keeps the next master line from being joined to the last line of the inserted text. That
      // text is not searched for markers itself, since the loop reads only the master.
      if (!data.empty() && data.back() != '\n') data += '\n';
      text += data;
    } else {
      text += line + "\n";
    }
  }

  // The byte order mark for little-endian UTF-16; it has to be in place before the converted text
  // is appended.
  std::string utf16 = "\xFF\xFE";
  // Converted before the output is opened, so malformed input leaves an existing output file
  // untouched.
  if (!toUtf16le(text, utf16)) {
    std::cerr << "xmlpack: " << argv[1] << " is not valid UTF-8\n";
    return 1;
  }
  // Binary mode matters: a text-mode stream on Windows would put a single extra byte before each
  // 0x0A and shift the two-byte units.
  std::ofstream out(argv[2], std::ios::binary);
  out << utf16;
  if (!out) {
    std::cerr << "xmlpack: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
