#ifndef LODE_PYTHON_FORGE_CALL_H_
#define LODE_PYTHON_FORGE_CALL_H_

#include <cstdint>
#include <string>

// lodeminer.forge() on the C++ side: lodeforge's run (gen_dataset) with the engine seeded with
// seed, writing size transactions from the list files class_path and entity_path to out_path,
// with the GIL released. A list that cannot be opened is the OSError of raise_if_unreadable, an
// output that cannot be written an OSError with lodeforge's message, a list that cannot be read
// once open or is refused, and any other failure, a ValueError with it. Calls from several threads
// take turns, as the engine is one for the process. REQUIRES: the GIL is held.
void forge_call(std::uint64_t size, const std::string& class_path, const std::string& entity_path,
                std::uint32_t seed, const std::string& out_path);

#endif  // LODE_PYTHON_FORGE_CALL_H_
