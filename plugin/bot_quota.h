#pragma once
// Bot quota: keeps the number of players on the server at a set value, adding a bot when a human leaves and
// kicking a bot when a human joins. Humans are never kicked, nor bots that test a path for an editor (they
// leave by themselves and are not counted); bots already on the server when the quota is turned off stay.
class CBotQuota
{
public:
    // Largest quota: the engine's limit of players on one server.
    static const int iMaxQuota = 255;
    // Seconds between two checks of the count; every check adds or kicks at most one bot.
    static constexpr float fCheckInterval = 0.5f;
    // Seconds to wait after the engine refused a bot.
    static constexpr float fRetryInterval = 10.0f;

    // Players to keep on the server, 0 for none (the quota is off). Set from config.ini and the command.
    static int iQuota;

    // Bots the quota wants on the server now: the quota minus the humans (none when there are more humans),
    // and never so many that no slot is left free for a human to join.
    static int WantedBots();
    // Bots the quota counts: on the server, not being kicked already and not testing a path.
    static int ActiveBots();

    // Once a frame while a map runs: every fCheckInterval seconds, adds one bot when there are fewer than
    // WantedBots or kicks one random bot it counts when there are more.
    static void Update();

private:
    // Plugin time of the next check.
    static float m_fNextCheck;
};
