#pragma once
// Placeholder; the channel layer is written next.
