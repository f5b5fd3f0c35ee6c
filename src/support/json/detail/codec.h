#pragma once
// Readers and writers per type (filled in step by step).
