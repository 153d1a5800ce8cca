// jsonfloor FILE...: each file read whole and parsed by nlohmann-json's SAX
// interface into nothing, the floor of reading a stored listing: what the
// comparison's time is held against. Prints the events seen, or the first
// parse error.
#include <nlohmann/json.hpp>
#include <stdio.h>
#include <string>

using json = nlohmann::json;

struct NULLSAX : nlohmann::json_sax<json> {
    unsigned long long cEvents = 0;
    bool Seen() { cEvents++; return true; }
    bool null() override { return Seen(); }
    bool boolean(bool) override { return Seen(); }
    bool number_integer(number_integer_t) override { return Seen(); }
    bool number_unsigned(number_unsigned_t) override { return Seen(); }
    bool number_float(number_float_t, const string_t &) override { return Seen(); }
    bool string(string_t &) override { return Seen(); }
    bool binary(binary_t &) override { return Seen(); }
    bool start_object(std::size_t) override { return Seen(); }
    bool key(string_t &) override { return Seen(); }
    bool end_object() override { return Seen(); }
    bool start_array(std::size_t) override { return Seen(); }
    bool end_array() override { return Seen(); }
    bool parse_error(std::size_t position, const std::string &, const nlohmann::detail::exception &ex) override
    {
        fprintf(stderr, "jsonfloor: at byte %lu: %s\n", (unsigned long)position, ex.what());
        return false;
    }
};

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; i++) {
        FILE *pFile = fopen(argv[i], "rb");
        if (!pFile)
            return 1;
        std::string s;
        char ab[1 << 16];
        for (size_t cb; (cb = fread(ab, 1, sizeof(ab), pFile)) > 0;)
            s.append(ab, cb);
        fclose(pFile);
        NULLSAX sax;
        if (!json::sax_parse(s, &sax))
            return 1;
        printf("%s: %llu events\n", argv[i], sax.cEvents);
    }
    return 0;
}
